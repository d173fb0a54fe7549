#pragma once
// Players, leaderboards and achievements in Redis. Every command goes out as separate arguments
// (never formatted into a command text), and every write that touches more than one field is one Lua
// script, so a crash never leaves half of it. Keys carry a hash tag so what one script touches shares
// a cluster slot:
//   tw:player:{P}        hash  name, token (SHA-256 of the secret), created
//   tw:ach:{P}           hash  achievement -> progress
//   tw:lb:{L}:rank       zset  player -> score as a double (the order)
//   tw:lb:{L}:best       hash  player -> the exact signed 64-bit best
//   tw:lb:{L}:name       hash  player -> the name shown in the lists
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "server/redis/RedisPool.h"

namespace tw::server {

struct PlayerRecord {
    std::string name;
    std::string tokenHash;
};

struct BoardEntry {
    std::int64_t rank = 0; // from 1
    std::string player;
    std::string name;
    std::int64_t score = 0;
};

struct SubmitResult {
    bool stored = false;              // false: the best changed under us (or is already higher)
    std::optional<std::int64_t> best; // the best now kept
    std::int64_t rank = 0;            // from 1, when stored
};

struct AroundResult {
    std::optional<std::int64_t> rank; // the player's own rank, empty when not on the board
    std::vector<BoardEntry> entries;
};

struct ProgressResult {
    double before = 0;
    double now = 0;
};

std::string playerKey(const std::string& player);
std::string achievementsKey(const std::string& player);
std::string rankKey(const std::string& board);
std::string bestKey(const std::string& board);
std::string nameKey(const std::string& board);

class RedisStore {
public:
    // `password` empty: no AUTH.
    RedisStore(std::string host, int port, std::string password = {}, int timeoutMs = 1000);
    RedisStore(RedisTarget target, std::string password, int timeoutMs = 1000);
    ~RedisStore();
    RedisStore(const RedisStore&) = delete;
    RedisStore& operator=(const RedisStore&) = delete;

    bool ping();
    // False when a player of this id exists already.
    bool createPlayer(const std::string& player, const std::string& name, const std::string& tokenHash,
                      std::int64_t createdUnix);
    std::optional<PlayerRecord> player(const std::string& player);
    std::optional<std::int64_t> best(const std::string& board, const std::string& player);
    // Stores `score` as the player's best only when the best is still `expected` (empty: none yet).
    SubmitResult submitBest(const std::string& board, const std::string& player, const std::string& name,
                            const std::optional<std::int64_t>& expected, std::int64_t score);
    std::vector<BoardEntry> top(const std::string& board, int limit);
    // The players and scores of the top alone, in order: one plain command, no names.
    std::vector<std::pair<std::string, double>> topScores(const std::string& board, int limit);
    AroundResult around(const std::string& board, const std::string& player, int neighbours);
    std::int64_t boardSize(const std::string& board);
    // Raises the progress when higher; answers what it was and what it is.
    ProgressResult raiseProgress(const std::string& player, const std::string& achievement, double progress);
    std::map<std::string, double> achievements(const std::string& player);

    // Every player record's fields (SCAN over tw:player:*): for checks and tools, not for requests.
    std::vector<std::map<std::string, std::string>> allPlayers();

    // Fills a board with (player, name, score) rows in pipelined batches (the load driver's setup).
    void seedBoard(const std::string& board,
                   const std::vector<std::tuple<std::string, std::string, std::int64_t>>& rows);

    // The connections, for what keeps its own keys beside the store's (limits, figures).
    RedisPool& pool() { return pool_; }

private:
    RedisPool pool_;
};

} // namespace tw::server
