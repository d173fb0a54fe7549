#pragma once
// What the hottest reads keep between requests, each checked so that no answer is older than Redis:
//   PlayerCache  a player's record (name, token hash) for `ttl`: records never change once signed up,
//                so a token is looked up once per player per ttl instead of on every request. An unknown
//                player is never kept (they may sign up on another server a moment later).
//   TopCache     a board's top as last answered, kept with the players and scores it shows. A read asks
//                Redis for those alone (one plain command); when they are the same, the kept answer is
//                sent as it is, without reading names or building JSON again (a name is only ever written
//                with its player's score). Within `maxAge` of the last time Redis showed it, the kept
//                answer goes out without asking (recent()): a top at most that old.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/RedisStore.h"

namespace tw::server {

class PlayerCache {
public:
    explicit PlayerCache(std::chrono::milliseconds ttl = std::chrono::seconds(10), std::size_t capacity = 200000)
        : ttl_(ttl), capacity_(capacity) {}
    std::optional<PlayerRecord> find(const std::string& player);
    void keep(const std::string& player, const PlayerRecord& record);

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        PlayerRecord record;
        Clock::time_point until;
    };
    std::chrono::milliseconds ttl_;
    std::size_t capacity_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

class TopCache {
public:
    // The players and scores a top shows, in order (scores as the board's order holds them: doubles).
    using Shown = std::vector<std::pair<std::string, double>>;
    static Shown shownBy(const std::vector<BoardEntry>& entries);

    // The answer kept for this board and limit when it shows exactly `now` (Redis's top as just read).
    std::optional<std::string> find(const std::string& board, int limit, const Shown& now);
    void keep(const std::string& board, int limit, Shown shown, std::string body);
    // The answer kept for this board and limit when Redis showed it less than `maxAge` ago.
    std::optional<std::string> recent(const std::string& board, int limit, std::chrono::milliseconds maxAge);

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        Shown shown;
        std::string body;
        Clock::time_point seen; // when Redis last showed it
    };
    std::mutex mutex_;
    std::map<std::pair<std::string, int>, Entry> entries_;
};

} // namespace tw::server
