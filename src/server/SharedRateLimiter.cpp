#include "server/SharedRateLimiter.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "server/redis/RedisPool.h"

namespace tw::server {

namespace {

// KEYS pairs of (this window, last window); ARGV count to add for each pair, then the window's life in
// ms. Answers this window's total and the last window's for each pair. Counts live seconds and matter
// on the master only: they go to neither the append-only file nor the replicas (only their expiry does).
const char* kAdd = R"(
redis.set_repl(redis.REPL_NONE)
local life = ARGV[#ARGV]
local out = {}
for i = 1, #KEYS, 2 do
  local n = tonumber(ARGV[(i + 1) / 2])
  local total = redis.call('INCRBY', KEYS[i], n)
  if total == n then redis.call('PEXPIRE', KEYS[i], life) end
  out[#out + 1] = total
  out[#out + 1] = tonumber(redis.call('GET', KEYS[i + 1]) or '0')
end
return out)";

// KEYS (this window, last window); ARGV the cost, the last window's weight, the limit, the window's life
// in ms. Adds the cost only when the weighted total with it stays within the limit. Answers {1 or 0,
// the weighted total before the cost}.
const char* kCharge = R"(
redis.set_repl(redis.REPL_NONE)
local cost = tonumber(ARGV[1])
local seen = tonumber(redis.call('GET', KEYS[1]) or '0') + tonumber(redis.call('GET', KEYS[2]) or '0') * tonumber(ARGV[2])
if seen + cost > tonumber(ARGV[3]) then return {0, tostring(seen)} end
if redis.call('INCRBY', KEYS[1], cost) == cost then redis.call('PEXPIRE', KEYS[1], ARGV[4]) end
return {1, tostring(seen)})";

double unixSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace

SharedRateLimiter::SharedRateLimiter(RedisPool& pool, std::string prefix, double perSecond, double burst, int syncMs)
    : pool_(pool),
      prefix_(std::move(prefix)),
      limit_(std::max(1.0, burst)),
      windowSeconds_(perSecond > 0 ? std::max(1.0, burst) / perSecond : 0),
      syncMs_(syncMs) {}

SharedRateLimiter::~SharedRateLimiter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (syncer_.joinable()) syncer_.join();
}

std::int64_t SharedRateLimiter::windowNow(double& into) const {
    const double w = unixSeconds() / windowSeconds_;
    const double index = std::floor(w);
    into = w - index;
    return static_cast<std::int64_t>(index);
}

std::string SharedRateLimiter::keyOf(const std::string& key, std::int64_t window) const {
    return "tw:rate:" + prefix_ + ":{" + key + "}:" + std::to_string(window);
}

SharedRateLimiter::Charge SharedRateLimiter::charge(const std::string& key, double cost) {
    if (windowSeconds_ <= 0) return {true, 0};
    double into = 0;
    const std::int64_t window = windowNow(into);
    const long life = std::lround(windowSeconds_ * 2000) + 1000;
    const long whole = std::lround(cost);
    return pool_.run(RedisPool::Role::master, [&](RedisConnection& c) {
        Reply r = c.script(kCharge, {keyOf(key, window), keyOf(key, window - 1)},
                           {std::to_string(whole), std::to_string(1 - into), std::to_string(std::lround(limit_)),
                            std::to_string(life)});
        if (r.r->type != REDIS_REPLY_ARRAY || r.r->elements != 2 || r.r->element[1]->type != REDIS_REPLY_STRING)
            throw StorageError("redis: unexpected answer to a charge");
        if (r.r->element[0]->integer == 1) return Charge{true, 0};
        // The limit comes back at `limit / window` a second: wait for what is over it.
        const double over = std::stod(r.r->element[1]->str) + static_cast<double>(whole) - limit_;
        const double wait = std::clamp(over * windowSeconds_ / limit_, 1.0, windowSeconds_);
        return Charge{false, static_cast<int>(std::ceil(wait))};
    });
}

void SharedRateLimiter::giveBack(const std::string& key, double cost) {
    if (windowSeconds_ <= 0) return;
    double into = 0;
    const std::int64_t window = windowNow(into);
    const long life = std::lround(windowSeconds_ * 2000) + 1000;
    pool_.run(RedisPool::Role::master, [&](RedisConnection& c) {
        c.script(kAdd, {keyOf(key, window), keyOf(key, window - 1)},
                 {std::to_string(-std::lround(cost)), std::to_string(life)});
    });
}

bool SharedRateLimiter::allowFast(const std::string& key) {
    if (windowSeconds_ <= 0) return true;
    double into = 0;
    const std::int64_t window = windowNow(into);
    std::lock_guard lock(mutex_);
    if (!syncer_.joinable())
        syncer_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            while (!wake_.wait_for(lock, std::chrono::milliseconds(syncMs_), [this] { return stopping_; })) {
                lock.unlock();
                sync();
                lock.lock();
            }
        });
    Count& c = counts_[key];
    if (c.window != window) {
        // A new window: the one that ended is the last one (when it was the one just before).
        const double before = c.window == window - 1 ? static_cast<double>(c.total + c.pending) : 0;
        c = Count{window, before, 0, 0, true};
    }
    c.stale = true;
    if (c.before * (1 - into) + static_cast<double>(c.total + c.pending) + 1 > limit_) return false;
    ++c.pending;
    return true;
}

void SharedRateLimiter::sync() {
    struct Item {
        std::string key;
        std::int64_t window;
        std::int64_t sent;
    };
    std::vector<Item> items;
    std::vector<std::string> keys, args;
    {
        std::lock_guard lock(mutex_);
        double into = 0;
        const std::int64_t now = windowNow(into);
        for (auto it = counts_.begin(); it != counts_.end();) {
            Count& c = it->second;
            if (c.window < now - 1) {
                it = counts_.erase(it);
                continue;
            }
            if (c.stale || c.pending > 0) {
                items.push_back({it->first, c.window, c.pending});
                keys.push_back(keyOf(it->first, c.window));
                keys.push_back(keyOf(it->first, c.window - 1));
                args.push_back(std::to_string(c.pending));
                c.stale = false;
            }
            ++it;
        }
    }
    if (items.empty()) return;
    args.push_back(std::to_string(std::lround(windowSeconds_ * 2000) + 1000));
    std::vector<std::pair<std::int64_t, std::int64_t>> totals;
    try {
        pool_.run(RedisPool::Role::master, [&](RedisConnection& c) {
            Reply r = c.script(kAdd, keys, args);
            totals.clear();
            for (std::size_t i = 0; r.r->type == REDIS_REPLY_ARRAY && i + 1 < r.r->elements; i += 2)
                totals.emplace_back(r.r->element[i]->integer, r.r->element[i + 1]->integer);
        });
    } catch (const StorageError&) {
        return; // counted here still; added once Redis is back
    }
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < items.size() && i < totals.size(); ++i) {
        auto it = counts_.find(items[i].key);
        if (it == counts_.end() || it->second.window != items[i].window) continue;
        it->second.pending -= items[i].sent;
        it->second.total = totals[i].first;
        it->second.before = static_cast<double>(totals[i].second);
    }
}

} // namespace tw::server
