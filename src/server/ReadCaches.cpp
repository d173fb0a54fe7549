/*
 * Two in-memory caches, each behind its own mutex, that spare Redis reads. A kept top is confirmed
 * by find() against fresh scores, which renews its time, and recent() relies on that time alone.
 */
#include "server/ReadCaches.h"

namespace tw::server {

std::optional<PlayerRecord> PlayerCache::find(const std::string& player) {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(player);
    if (it == entries_.end()) return std::nullopt;
    if (Clock::now() > it->second.until) {
        entries_.erase(it);
        return std::nullopt;
    }
    return it->second.record;
}

void PlayerCache::keep(const std::string& player, const PlayerRecord& record) {
    const auto now = Clock::now();
    std::lock_guard lock(mutex_);
    // When full, expired entries go first; if that frees nothing, all go, which costs only new
    // lookups.
    if (entries_.size() >= capacity_) {
        std::erase_if(entries_, [&](const auto& e) { return now > e.second.until; });
        if (entries_.size() >= capacity_) entries_.clear();
    }
    entries_[player] = Entry{record, now + ttl_};
}

TopCache::Shown TopCache::shownBy(const std::vector<BoardEntry>& entries) {
    Shown out;
    out.reserve(entries.size());
    for (const auto& e : entries) out.emplace_back(e.player, static_cast<double>(e.score));
    return out;
}

std::optional<std::string> TopCache::find(const std::string& board, int limit, const Shown& now) {
    // Taken before waiting for the lock, so a wait makes the answer look older, never newer.
    const auto at = Clock::now();
    std::lock_guard lock(mutex_);
    const auto it = entries_.find({board, limit});
    if (it == entries_.end() || it->second.shown != now) return std::nullopt;
    // An unchanged board thus stays available to recent() without its body being rebuilt.
    it->second.seen = at;
    return it->second.body;
}

void TopCache::keep(const std::string& board, int limit, Shown shown, std::string body) {
    const auto at = Clock::now();
    std::lock_guard lock(mutex_);
    entries_[{board, limit}] = Entry{std::move(shown), std::move(body), at};
}

std::optional<std::string> TopCache::recent(const std::string& board, int limit, std::chrono::milliseconds maxAge) {
    // Zero or less turns this shortcut off.
    if (maxAge.count() <= 0) return std::nullopt;
    const auto now = Clock::now();
    std::lock_guard lock(mutex_);
    const auto it = entries_.find({board, limit});
    if (it == entries_.end() || now - it->second.seen >= maxAge) return std::nullopt;
    return it->second.body;
}

} // namespace tw::server
