/*
 * Keeps players, leaderboards and achievement progress in Redis and turns the replies into typed
 * results. The methods hand the pool a lambda that gets a connection: lists, ranks and sizes of a
 * board are read in the replica role, player records and exact bests in the master role, and
 * changes go through pool_.write. A board is three keys that have to agree: the rank set gives the
 * order, the best hash the exact score, the name hash the text shown. A score is written by
 * compare-and-set, so a caller first reads the best and then passes it to submitBest as the
 * expected value.
 */
#include "server/RedisStore.h"

#include <hiredis/hiredis.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tw::server {

namespace {

// The existence test and the write run as one script, so of two sign-ups with the same id the
// second gets 0 and the first one's name and token stay.
const char* kCreatePlayer = R"(
if redis.call('EXISTS', KEYS[1]) == 1 then return 0 end
redis.call('HSET', KEYS[1], 'name', ARGV[1], 'token', ARGV[2], 'created', ARGV[3])
return 1)";

// KEYS rank, best, name; ARGV player, expected best ('' for none), new best, its double, name.
const char* kSubmitBest = R"(
local cur = redis.call('HGET', KEYS[2], ARGV[1])
if (cur or '') ~= ARGV[2] then return {'0', cur or ''} end
redis.call('HSET', KEYS[2], ARGV[1], ARGV[3])
redis.call('HSET', KEYS[3], ARGV[1], ARGV[5])
redis.call('ZADD', KEYS[1], ARGV[4], ARGV[1])
return {'1', ARGV[3], tostring(redis.call('ZREVRANK', KEYS[1], ARGV[1]))})";

// KEYS rank, best, name; ARGV first, last. Answers the first rank, then player, name, best per entry.
const char* kRange = R"(
local ids = redis.call('ZREVRANGE', KEYS[1], ARGV[1], ARGV[2])
local out = {ARGV[1]}
if #ids == 0 then return out end
local names = redis.call('HMGET', KEYS[3], unpack(ids))
local bests = redis.call('HMGET', KEYS[2], unpack(ids))
for i = 1, #ids do
  out[#out + 1] = ids[i]; out[#out + 1] = names[i] or ''; out[#out + 1] = bests[i] or '0'
end
return out)";

// KEYS rank, best, name; ARGV player, neighbours. Like kRange around the player; {} when absent.
const char* kAround = R"(
local r = redis.call('ZREVRANK', KEYS[1], ARGV[1])
if not r then return {} end
local k = tonumber(ARGV[2])
local from = r - k
if from < 0 then from = 0 end
local ids = redis.call('ZREVRANGE', KEYS[1], from, r + k)
local names = redis.call('HMGET', KEYS[3], unpack(ids))
local bests = redis.call('HMGET', KEYS[2], unpack(ids))
local out = {tostring(from), tostring(r)}
for i = 1, #ids do
  out[#out + 1] = ids[i]; out[#out + 1] = names[i] or ''; out[#out + 1] = bests[i] or '0'
end
return out)";

// KEYS achievements; ARGV achievement, progress.
const char* kRaise = R"(
local cur = redis.call('HGET', KEYS[1], ARGV[1]) or '0'
if tonumber(ARGV[2]) > tonumber(cur) then
  redis.call('HSET', KEYS[1], ARGV[1], ARGV[2])
  return {cur, ARGV[2]}
end
return {cur, cur})";

// The whole text has to be one integer that fits 64 bits: "-5" gives -5, while "", "12a" and
// "99999999999999999999" throw StorageError.
std::int64_t toInt(const std::string& s) {
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) throw StorageError("redis: not an integer: '" + s + "'");
    return v;
}

// Seventeen significant digits bring a double back unchanged from its text, as 0.1 goes out as
// "0.10000000000000001". The longest such text has about 24 characters, so 40 bytes hold it.
std::string doubleText(double d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}

} // namespace

// allPlayers() finds the records by the "tw:player:" prefix written out in its pattern, so the two
// have to change together.
std::string playerKey(const std::string& p) { return "tw:player:{" + p + "}"; }
std::string achievementsKey(const std::string& p) { return "tw:ach:{" + p + "}"; }
// The board scripts take these three keys by position, as rank, best, name. A call that passes
// them in another order would run commands on a key of the wrong type.
std::string rankKey(const std::string& b) { return "tw:lb:{" + b + "}:rank"; }
std::string bestKey(const std::string& b) { return "tw:lb:{" + b + "}:best"; }
std::string nameKey(const std::string& b) { return "tw:lb:{" + b + "}:name"; }

// Wraps the one host and port in a RedisTarget and hands over to the constructor below, so the
// pool is built in one way only.
RedisStore::RedisStore(std::string host, int port, std::string password, int timeoutMs)
    : RedisStore(RedisTarget{{std::move(host), port}, {}, "tumbleway", 0, 1000, false}, std::move(password),
                 timeoutMs) {}

RedisStore::RedisStore(RedisTarget target, std::string password, int timeoutMs)
    : pool_(std::move(target), std::move(password), timeoutMs) {}

RedisStore::~RedisStore() = default;

// Getting through PING without a StorageError counts as alive; the text of the answer is not
// looked at. Other kinds of exception still reach the caller.
bool RedisStore::ping() {
    try {
        return pool_.run(RedisPool::Role::master, [](RedisConnection& conn) {
            conn.command({"PING"});
            return true;
        });
    } catch (const StorageError&) {
        return false;
    }
}

bool RedisStore::createPlayer(const std::string& player, const std::string& name, const std::string& tokenHash,
                              std::int64_t createdUnix) {
    return pool_.write([&](RedisConnection& conn) -> bool {
        Reply r = conn.script(kCreatePlayer, {playerKey(player)}, {name, tokenHash, std::to_string(createdUnix)});
        // The script answers 1 after writing the record and 0 when the key was there, so anything
        // but an integer 1 reads as not created.
        return r.r->type == REDIS_REPLY_INTEGER && r.r->integer == 1;
    });
}

std::optional<PlayerRecord> RedisStore::player(const std::string& player) {
    return pool_.run(RedisPool::Role::master, [&](RedisConnection& conn) -> std::optional<PlayerRecord> {
        Reply r = conn.command({"HMGET", playerKey(player), "name", "token"});
        // HMGET answers one element per field even for a key that does not exist, so an unknown
        // player shows as nil fields and not as an empty array. The token decides whether there is
        // a player.
        if (r.r->type != REDIS_REPLY_ARRAY || r.r->elements != 2 || r.r->element[1]->type == REDIS_REPLY_NIL)
            return std::nullopt;
        return PlayerRecord{text(r.r->element[0]), text(r.r->element[1])};
    });
}

// Reads the hash and not the rank set, because a double holds whole numbers exactly only up to
// 2^53: 9007199254740993 would come back as 9007199254740992. An old value from a lagging replica
// would make submitBest refuse the score.
std::optional<std::int64_t> RedisStore::best(const std::string& board, const std::string& player) {
    return pool_.run(RedisPool::Role::master, [&](RedisConnection& conn) -> std::optional<std::int64_t> {
        Reply r = conn.command({"HGET", bestKey(board), player});
        if (r.r->type == REDIS_REPLY_NIL) return std::nullopt;
        return toInt(text(r.r));
    });
}

// With 500 stored, expected 500 and score 700, the script writes all three keys and answers '1',
// '700' and the rank. Had another request stored 600 meanwhile, it would write nothing and answer
// '0', '600', so the caller can compare again with the new best. The script tests only that the
// best is unchanged, not that the score is higher; that comparison is the caller's.
SubmitResult RedisStore::submitBest(const std::string& board, const std::string& player, const std::string& name,
                                    const std::optional<std::int64_t>& expected, std::int64_t score) {
    return pool_.write([&](RedisConnection& conn) -> SubmitResult {
        // The script compares the expected best as text. std::to_string also wrote the stored one,
        // so equal numbers have equal texts, and an empty text matches a player without a best.
        // The score goes out twice: exact for the hash, as a double for the order.
        Reply r = conn.script(kSubmitBest, {rankKey(board), bestKey(board), nameKey(board)},
                              {player, expected ? std::to_string(*expected) : std::string(), std::to_string(score),
                               doubleText(static_cast<double>(score)), name});
        SubmitResult out;
        if (r.r->type != REDIS_REPLY_ARRAY || r.r->elements < 2)
            throw StorageError("redis: unexpected answer to a score");
        out.stored = text(r.r->element[0]) == "1";
        const std::string best = text(r.r->element[1]);
        // The text is empty when a best was expected but the player has none; out.best then stays
        // empty.
        if (!best.empty()) out.best = toInt(best);
        // ZREVRANK counts from 0 and runs after the ZADD in the same script, so the rank is
        // already that of the new score.
        if (out.stored && r.r->elements > 2) out.rank = toInt(text(r.r->element[2])) + 1;
        return out;
    });
}

namespace {

// Reads player, name and score triples from element `first` on, which skips the head of the
// script's answer: one element for kRange, two for kAround. An incomplete triple at the end is not
// read.
std::vector<BoardEntry> entriesFrom(const redisReply* r, std::size_t first, std::int64_t firstRank) {
    std::vector<BoardEntry> out;
    for (std::size_t i = first; i + 2 < r->elements; i += 3) {
        BoardEntry e;
        // out.size() is still the number of entries before this one. With firstRank 4, counted
        // from 0, the first entry gets rank 5 and the next 6.
        e.rank = firstRank + static_cast<std::int64_t>(out.size()) + 1;
        e.player = text(r->element[i]);
        e.name = text(r->element[i + 1]);
        e.score = toInt(text(r->element[i + 2]));
        out.push_back(std::move(e));
    }
    return out;
}

} // namespace

// ZREVRANGE includes both ends, so a limit of 10 asks for 0 to 9. The limit has to be at least 1,
// because an end of -1 means the last entry of the set.
std::vector<BoardEntry> RedisStore::top(const std::string& board, int limit) {
    return pool_.run(RedisPool::Role::replica, [&](RedisConnection& conn) -> std::vector<BoardEntry> {
        Reply r = conn.script(kRange, {rankKey(board), bestKey(board), nameKey(board)},
                              {"0", std::to_string(limit - 1)}, true);
        // Even an empty board answers one element, the start index, so an array without elements
        // is an error here and not an empty list.
        if (r.r->type != REDIS_REPLY_ARRAY || r.r->elements < 1)
            throw StorageError("redis: unexpected answer to a list");
        return entriesFrom(r.r, 1, 0);
    });
}

std::vector<std::pair<std::string, double>> RedisStore::topScores(const std::string& board, int limit) {
    return pool_.run(RedisPool::Role::replica, [&](RedisConnection& conn) {
        Reply r = conn.command({"ZREVRANGE", rankKey(board), "0", std::to_string(limit - 1), "WITHSCORES"});
        std::vector<std::pair<std::string, double>> out;
        // WITHSCORES answers a flat list of player, score, player, score, hence the step of two.
        // The scores are the doubles of the rank set, so very large ones may be rounded.
        for (std::size_t i = 0; r.r->type == REDIS_REPLY_ARRAY && i + 1 < r.r->elements; i += 2)
            out.emplace_back(text(r.r->element[i]), std::strtod(text(r.r->element[i + 1]).c_str(), nullptr));
        return out;
    });
}

// For a player at index 1 with 3 neighbours the script starts at 0 instead of -2 and ends at 4, so
// the entries have ranks 1 to 5 and the player's own is 2. Past the end of the board Redis just
// gives fewer entries. Rank and entries come from one script, so they fit together.
AroundResult RedisStore::around(const std::string& board, const std::string& player, int neighbours) {
    return pool_.run(RedisPool::Role::replica, [&](RedisConnection& conn) -> AroundResult {
        Reply r = conn.script(kAround, {rankKey(board), bestKey(board), nameKey(board)},
                              {player, std::to_string(neighbours)}, true);
        AroundResult out;
        if (r.r->type != REDIS_REPLY_ARRAY) throw StorageError("redis: unexpected answer to a rank");
        // An empty array means the player is not on the board, which is no error: the rank stays
        // empty and there are no entries.
        if (r.r->elements < 2) return out;
        const std::int64_t from = toInt(text(r.r->element[0]));
        out.rank = toInt(text(r.r->element[1])) + 1;
        out.entries = entriesFrom(r.r, 2, from);
        return out;
    });
}

std::int64_t RedisStore::boardSize(const std::string& board) {
    return pool_.run(RedisPool::Role::replica, [&](RedisConnection& conn) -> std::int64_t {
        // The rank set holds each player once, so this counts players; a board that has no key yet
        // counts 0.
        Reply r = conn.command({"ZCARD", rankKey(board)});
        return r.r->integer;
    });
}

// Comparing inside the script keeps two raises at once from lowering the value. With 40 stored, 25
// answers 40 and 40, and 60 answers 40 and 60. A missing entry counts as 0, so a progress of 0 is
// not written. The values travel as text because Redis cuts Lua numbers in an answer to integers.
ProgressResult RedisStore::raiseProgress(const std::string& player, const std::string& achievement, double progress) {
    return pool_.write([&](RedisConnection& conn) -> ProgressResult {
        Reply r = conn.script(kRaise, {achievementsKey(player)}, {achievement, doubleText(progress)});
        if (r.r->type != REDIS_REPLY_ARRAY || r.r->elements != 2)
            throw StorageError("redis: unexpected answer to progress");
        return {std::stod(text(r.r->element[0])), std::stod(text(r.r->element[1]))};
    });
}

std::map<std::string, double> RedisStore::achievements(const std::string& player) {
    return pool_.run(RedisPool::Role::master, [&](RedisConnection& conn) -> std::map<std::string, double> {
        Reply r = conn.command({"HGETALL", achievementsKey(player)});
        std::map<std::string, double> out;
        // HGETALL answers field, value, field, value; a player without achievements has no key and
        // gives an empty map.
        for (std::size_t i = 0; i + 1 < r.r->elements; i += 2)
            out[text(r.r->element[i])] = std::stod(text(r.r->element[i + 1]));
        return out;
    });
}

std::vector<std::map<std::string, std::string>> RedisStore::allPlayers() {
    return pool_.run(RedisPool::Role::master,
                     [&](RedisConnection& conn) -> std::vector<std::map<std::string, std::string>> {
                         std::vector<std::map<std::string, std::string>> out;
                         // SCAN starts at cursor "0" and is done when it answers "0" again. A page
                         // may hold no keys while the cursor still moves on, so the cursor alone
                         // ends the loop.
                         std::string cursor = "0";
                         do {
                             Reply r = conn.command({"SCAN", cursor, "MATCH", "tw:player:*", "COUNT", "1000"});
                             cursor = text(r.r->element[0]);
                             // This points into the reply held by r, so r has to live until the
                             // inner loop is through, although further commands run on the same
                             // connection meanwhile.
                             const redisReply* keys = r.r->element[1];
                             for (std::size_t i = 0; i < keys->elements; ++i) {
                                 Reply fields = conn.command({"HGETALL", text(keys->element[i])});
                                 std::map<std::string, std::string> m;
                                 for (std::size_t k = 0; k + 1 < fields.r->elements; k += 2)
                                     m[text(fields.r->element[k])] = text(fields.r->element[k + 1]);
                                 out.push_back(std::move(m));
                             }
                         } while (cursor != "0");
                         return out;
                     });
}

// Splits the rows so that no command grows without bound: 25000 rows go as 10000, 10000 and 5000.
// Scores already on the board are overwritten without a comparison, and no rows means nothing is
// sent.
void RedisStore::seedBoard(const std::string& board,
                           const std::vector<std::tuple<std::string, std::string, std::int64_t>>& rows) {
    return pool_.write([&](RedisConnection& conn) -> void {
        constexpr std::size_t kBatch = 10000;
        for (std::size_t at = 0; at < rows.size(); at += kBatch) {
            const std::size_t end = std::min(rows.size(), at + kBatch);
            // ZADD takes the score before the player, the hashes take the player first; mixing
            // them up would swap keys and values.
            std::vector<std::string> zadd{"ZADD", rankKey(board)}, best{"HSET", bestKey(board)},
                names{"HSET", nameKey(board)};
            for (std::size_t i = at; i < end; ++i) {
                const auto& [player, name, score] = rows[i];
                zadd.push_back(doubleText(static_cast<double>(score)));
                zadd.push_back(player);
                best.push_back(player);
                best.push_back(std::to_string(score));
                names.push_back(player);
                names.push_back(name);
            }
            conn.append(zadd);
            conn.append(best);
            conn.append(names);
            // The count has to match the three appends above, or replies would be left over for
            // the next command on this connection.
            conn.drain(3);
        }
    });
}

} // namespace tw::server
