/*
 * Keeps players, leaderboards and achievements in Redis through a pool of hiredis connections.
 * Each public operation hands a lambda to run(), which leases an idle connection or opens one,
 * calls the lambda and returns the connection to the pool unless its link broke. Steps that must
 * check and write as one go into a Lua script, whose answer the C++ side unpacks. The mutex guards
 * only the idle list, since a leased connection belongs to one call. Link failures and error
 * replies travel as StorageError, which ping() turns into false.
 */
#include "server/RedisStore.h"

#include <hiredis/hiredis.h>

#include <charconv>
#include <cstdio>
#include <cstring>

namespace tw::server {

namespace {

// Redis lets no other command in while a script runs, so two creations of the same id cannot both
// find the key missing. The answer 1 means created, 0 means the id was taken.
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

// Owns one hiredis reply and frees it at the end of the scope. Nested elements belong to the outer
// reply, so a pointer such as keys in allPlayers() is valid only while that reply lives.
struct Reply {
    redisReply* r = nullptr;
    explicit Reply(void* p) : r(static_cast<redisReply*>(p)) {}
    ~Reply() {
        if (r) freeReplyObject(r);
    }
    // Emptying the source keeps the reply from being freed twice when command() returns it by
    // value.
    Reply(Reply&& o) noexcept : r(o.r) { o.r = nullptr; }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
};

// Takes a whole signed decimal and nothing else: "-12" gives -12, while an empty text, "12x" or a
// value beyond 64 bits throws. The connection is not marked broken by this, so run() passes the
// error on without a retry.
std::int64_t toInt(const std::string& s) {
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) throw StorageError("redis: not an integer: '" + s + "'");
    return v;
}

// Nil becomes an empty string, so a caller that must tell a missing value from an empty one tests
// the type first, as best() does. The length is passed because Redis strings may contain zero
// bytes.
std::string text(const redisReply* r) {
    if (!r || r->type == REDIS_REPLY_NIL) return {};
    if (r->type == REDIS_REPLY_INTEGER) return std::to_string(r->integer);
    return std::string(r->str, r->len);
}

// Seventeen significant digits bring a double back unchanged when it is parsed again: 0.1 goes out
// as 0.10000000000000001. Fewer digits could merge neighbouring values.
std::string doubleText(double d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}

} // namespace

// The prefix must stay in step with the SCAN pattern in allPlayers().
std::string playerKey(const std::string& p) { return "tw:player:{" + p + "}"; }
std::string achievementsKey(const std::string& p) { return "tw:ach:{" + p + "}"; }
std::string rankKey(const std::string& b) { return "tw:lb:{" + b + "}:rank"; }
std::string bestKey(const std::string& b) { return "tw:lb:{" + b + "}:best"; }
std::string nameKey(const std::string& b) { return "tw:lb:{" + b + "}:name"; }

// Wraps one hiredis context, used by one Lease at a time and therefore without a lock. broken_
// tells a dead link from a mere error reply: a dead link bars the connection from the pool.
class RedisStore::Connection {
public:
    Connection(const std::string& host, int port, const std::string& password, int timeoutMs) {
        // Splits milliseconds into seconds and microseconds: 1500 becomes 1 and 500000. The same
        // limit applies to connecting and to later reads and writes.
        timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        ctx_ = redisConnectWithTimeout(host.c_str(), port, tv);
        if (!ctx_ || ctx_->err) {
            const std::string why = ctx_ ? ctx_->errstr : "out of memory";
            if (ctx_) redisFree(ctx_);
            ctx_ = nullptr;
            throw StorageError("redis: cannot connect to " + host + ":" + std::to_string(port) + ": " + why);
        }
        redisSetTimeout(ctx_, tv);
        if (password.empty()) return;
        // The destructor does not run for an object whose constructor throws, so the context has
        // to be freed here before the error goes on.
        try {
            command({"AUTH", password});
        } catch (const StorageError&) {
            redisFree(ctx_);
            ctx_ = nullptr;
            throw;
        }
    }
    ~Connection() {
        if (ctx_) redisFree(ctx_);
    }
    bool broken() const { return broken_; }

    // One command, each argument sent as it is.
    Reply command(const std::vector<std::string>& args) {
        // The pointers borrow from args, which outlives this blocking call. Explicit lengths let
        // names with spaces or zero bytes through intact.
        std::vector<const char*> argv;
        std::vector<std::size_t> lengths;
        for (const auto& a : args) {
            argv.push_back(a.data());
            lengths.push_back(a.size());
        }
        Reply reply(redisCommandArgv(ctx_, static_cast<int>(argv.size()), argv.data(), lengths.data()));
        check(reply);
        return reply;
    }

    // EVALSHA, falling back to EVAL when Redis has not seen the script (after a restart).
    Reply script(const char* body, const std::vector<std::string>& keys, const std::vector<std::string>& args) {
        // The cache is keyed by the address of the script constant, not by its text, so body must
        // point to storage that outlives the connection. Each connection learns its hashes for
        // itself, on first use.
        auto& sha = shas_[body];
        if (sha.empty()) {
            Reply loaded = command({"SCRIPT", "LOAD", body});
            sha = text(loaded.r);
        }
        std::vector<std::string> argv{"EVALSHA", sha, std::to_string(keys.size())};
        argv.insert(argv.end(), keys.begin(), keys.end());
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<const char*> p;
        std::vector<std::size_t> l;
        for (const auto& a : argv) {
            p.push_back(a.data());
            l.push_back(a.size());
        }
        // Sent directly and not through command(), whose check would throw on NOSCRIPT before it
        // could be handled. Clearing the hash makes the repeated call load the script again and
        // keep the new hash.
        Reply reply(redisCommandArgv(ctx_, static_cast<int>(p.size()), p.data(), l.data()));
        if (reply.r && reply.r->type == REDIS_REPLY_ERROR && std::strncmp(reply.r->str, "NOSCRIPT", 8) == 0) {
            sha.clear();
            return script(body, keys, args);
        }
        check(reply);
        return reply;
    }

    // Queues a command in hiredis's output buffer without waiting for its answer. drain() then
    // sends the buffer and reads the answers in order, so its count must equal the number of
    // commands appended.
    void append(const std::vector<std::string>& args) {
        std::vector<const char*> argv;
        std::vector<std::size_t> lengths;
        for (const auto& a : args) {
            argv.push_back(a.data());
            lengths.push_back(a.size());
        }
        if (redisAppendCommandArgv(ctx_, static_cast<int>(argv.size()), argv.data(), lengths.data()) != REDIS_OK)
            fail();
    }
    void drain(std::size_t replies) {
        for (std::size_t i = 0; i < replies; ++i) {
            void* raw = nullptr;
            if (redisGetReply(ctx_, &raw) != REDIS_OK) fail();
            Reply reply(raw);
            check(reply);
        }
    }

private:
    [[noreturn]] void fail() {
        // Set before the throw, because run() and the Lease destructor decide by it whether to
        // retry and whether to keep the connection.
        broken_ = true;
        throw StorageError(std::string("redis: ") + (ctx_->errstr[0] ? ctx_->errstr : "connection lost"));
    }
    // A null reply means the link failed, which marks the connection broken. An error reply
    // arrived over a working link, so broken_ stays false and run() does not repeat the command.
    void check(const Reply& reply) {
        if (!reply.r) fail();
        if (reply.r->type == REDIS_REPLY_ERROR) throw StorageError("redis: " + std::string(reply.r->str, reply.r->len));
    }
    redisContext* ctx_ = nullptr;
    bool broken_ = false;
    std::map<const char*, std::string> shas_;
};

// Holds a connection for the length of one operation and gives it back on every way out,
// exceptions included. A broken one is closed here instead, and the store must outlive the lease.
struct RedisStore::Lease {
    RedisStore& store;
    std::unique_ptr<Connection> c;
    ~Lease() {
        if (!c || c->broken()) return;
        std::lock_guard lock(store.mutex_);
        store.idle_.push_back(std::move(c));
    }
    Connection* operator->() { return c.get(); }
};

// The return type is deduced, so this definition has to stand above its callers. Only a broken
// link on the first attempt leads to a second one; an error reply, or a failure to connect in
// lease(), goes straight to the caller.
template <class F>
auto RedisStore::run(F&& f) {
    for (int attempt = 0;; ++attempt) {
        Lease c = lease();
        try {
            return f(*c.c);
        } catch (const StorageError&) {
            if (!c.c->broken() || attempt > 0) throw;
            // The others in the pool most likely lost their Redis too.
            std::lock_guard lock(mutex_);
            // With the old pool gone, the second attempt does not pick up another connection that
            // died in the same restart.
            idle_.clear();
        }
    }
}

RedisStore::RedisStore(std::string host, int port, std::string password, int timeoutMs)
    : host_(std::move(host)), port_(port), password_(std::move(password)), timeoutMs_(timeoutMs) {}

RedisStore::~RedisStore() = default;

RedisStore::Lease RedisStore::lease() {
    {
        // The lock ends with this block, before a new connection is opened, so a slow connect does
        // not hold up other threads that take or return one.
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return Lease{*this, std::move(c)};
        }
    }
    return Lease{*this, std::make_unique<Connection>(host_, port_, password_, timeoutMs_)};
}

bool RedisStore::ping() {
    try {
        return run([](Connection& conn) {
            conn.command({"PING"});
            return true;
        });
    } catch (const StorageError&) {
        return false;
    }
}

bool RedisStore::createPlayer(const std::string& player, const std::string& name, const std::string& tokenHash,
                              std::int64_t createdUnix) {
    return run([&](Connection& conn) -> bool {
        Reply r = conn.script(kCreatePlayer, {playerKey(player)}, {name, tokenHash, std::to_string(createdUnix)});
        return r.r->type == REDIS_REPLY_INTEGER && r.r->integer == 1;
    });
}

std::optional<PlayerRecord> RedisStore::player(const std::string& player) {
    return run([&](Connection& conn) -> std::optional<PlayerRecord> {
        // A missing key answers with two nils, and the token decides whether the player exists. A
        // record without a name still counts and gets an empty one.
        Reply r = conn.command({"HMGET", playerKey(player), "name", "token"});
        if (r.r->type != REDIS_REPLY_ARRAY || r.r->elements != 2 || r.r->element[1]->type == REDIS_REPLY_NIL)
            return std::nullopt;
        return PlayerRecord{text(r.r->element[0]), text(r.r->element[1])};
    });
}

std::optional<std::int64_t> RedisStore::best(const std::string& board, const std::string& player) {
    return run([&](Connection& conn) -> std::optional<std::int64_t> {
        // Read from the hash because the sorted set holds doubles, which are exact only up to
        // 2^53: 9007199254740993 would come back as 9007199254740992.
        Reply r = conn.command({"HGET", bestKey(board), player});
        if (r.r->type == REDIS_REPLY_NIL) return std::nullopt;
        return toInt(text(r.r));
    });
}

SubmitResult RedisStore::submitBest(const std::string& board, const std::string& player, const std::string& name,
                                    const std::optional<std::int64_t>& expected, std::int64_t score) {
    return run([&](Connection& conn) -> SubmitResult {
        // An absent expected value goes out as an empty string, which the script matches against a
        // missing best. It does not compare score with the old best, so the caller must have done
        // that. With 500 expected but 700 stored, the answer is '0', '700': stored is false, best
        // is 700 and rank stays 0.
        Reply r = conn.script(kSubmitBest, {rankKey(board), bestKey(board), nameKey(board)},
                              {player, expected ? std::to_string(*expected) : std::string(), std::to_string(score),
                               doubleText(static_cast<double>(score)), name});
        SubmitResult out;
        if (r.r->type != REDIS_REPLY_ARRAY || r.r->elements < 2)
            throw StorageError("redis: unexpected answer to a score");
        out.stored = text(r.r->element[0]) == "1";
        const std::string best = text(r.r->element[1]);
        if (!best.empty()) out.best = toInt(best);
        if (out.stored && r.r->elements > 2) out.rank = toInt(text(r.r->element[2])) + 1;
        return out;
    });
}

namespace {

// Reads player, name and score triples from index first on, past the header values of the script's
// answer. firstRank counts from 0, so with 7 the first entry gets rank 8. An incomplete triple at
// the end is ignored.
std::vector<BoardEntry> entriesFrom(const redisReply* r, std::size_t first, std::int64_t firstRank) {
    std::vector<BoardEntry> out;
    for (std::size_t i = first; i + 2 < r->elements; i += 3) {
        BoardEntry e;
        e.rank = firstRank + static_cast<std::int64_t>(out.size()) + 1;
        e.player = text(r->element[i]);
        e.name = text(r->element[i + 1]);
        e.score = toInt(text(r->element[i + 2]));
        out.push_back(std::move(e));
    }
    return out;
}

} // namespace

std::vector<BoardEntry> RedisStore::top(const std::string& board, int limit) {
    return run([&](Connection& conn) -> std::vector<BoardEntry> {
        // Redis ranges include both ends, so a limit of 10 asks for 0 to 9. The limit must be at
        // least 1, since an end of -1 means the last entry and would fetch the whole board.
        Reply r =
            conn.script(kRange, {rankKey(board), bestKey(board), nameKey(board)}, {"0", std::to_string(limit - 1)});
        if (r.r->type != REDIS_REPLY_ARRAY || r.r->elements < 1)
            throw StorageError("redis: unexpected answer to a list");
        return entriesFrom(r.r, 1, 0);
    });
}

AroundResult RedisStore::around(const std::string& board, const std::string& player, int neighbours) {
    return run([&](Connection& conn) -> AroundResult {
        // The script cuts the window off at the top: for a player at index 1 with 3 neighbours it
        // reads indexes 0 to 4 and answers '0', '1' before the entries, so rank becomes 2. An
        // absent player gives an empty list and an empty rank.
        Reply r = conn.script(kAround, {rankKey(board), bestKey(board), nameKey(board)},
                              {player, std::to_string(neighbours)});
        AroundResult out;
        if (r.r->type != REDIS_REPLY_ARRAY) throw StorageError("redis: unexpected answer to a rank");
        if (r.r->elements < 2) return out;
        const std::int64_t from = toInt(text(r.r->element[0]));
        out.rank = toInt(text(r.r->element[1])) + 1;
        out.entries = entriesFrom(r.r, 2, from);
        return out;
    });
}

std::int64_t RedisStore::boardSize(const std::string& board) {
    return run([&](Connection& conn) -> std::int64_t {
        Reply r = conn.command({"ZCARD", rankKey(board)});
        return r.r->integer;
    });
}

ProgressResult RedisStore::raiseProgress(const std::string& player, const std::string& achievement, double progress) {
    return run([&](Connection& conn) -> ProgressResult {
        // The script answers with strings because Redis cuts Lua numbers to integers, turning 12.5
        // into 12. With 40 stored, a report of 25 gives 40 and 40; with nothing stored it gives 0
        // and 25.
        Reply r = conn.script(kRaise, {achievementsKey(player)}, {achievement, doubleText(progress)});
        if (r.r->type != REDIS_REPLY_ARRAY || r.r->elements != 2)
            throw StorageError("redis: unexpected answer to progress");
        return {std::stod(text(r.r->element[0])), std::stod(text(r.r->element[1]))};
    });
}

std::map<std::string, double> RedisStore::achievements(const std::string& player) {
    return run([&](Connection& conn) -> std::map<std::string, double> {
        Reply r = conn.command({"HGETALL", achievementsKey(player)});
        std::map<std::string, double> out;
        // HGETALL answers with a flat list of fields and values. A player without achievements has
        // no key, which gives an empty list and so an empty map.
        for (std::size_t i = 0; i + 1 < r.r->elements; i += 2)
            out[text(r.r->element[i])] = std::stod(text(r.r->element[i + 1]));
        return out;
    });
}

std::vector<std::map<std::string, std::string>> RedisStore::allPlayers() {
    return run([&](Connection& conn) -> std::vector<std::map<std::string, std::string>> {
        std::vector<std::map<std::string, std::string>> out;
        // "0" both starts a scan and marks its end. A page may be empty while the cursor is not
        // yet "0", so the cursor alone ends the loop. Both it and the list live inside the lambda,
        // so a retry starts over cleanly.
        std::string cursor = "0";
        do {
            Reply r = conn.command({"SCAN", cursor, "MATCH", "tw:player:*", "COUNT", "1000"});
            cursor = text(r.r->element[0]);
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

void RedisStore::seedBoard(const std::string& board,
                           const std::vector<std::tuple<std::string, std::string, std::int64_t>>& rows) {
    return run([&](Connection& conn) -> void {
        constexpr std::size_t kBatch = 10000;
        // 25000 rows go out as batches of 10000, 10000 and 5000. With no rows the loop does not
        // run, so no command without values is sent. A retry starts from the first row and writes
        // the same values again.
        for (std::size_t at = 0; at < rows.size(); at += kBatch) {
            const std::size_t end = std::min(rows.size(), at + kBatch);
            // ZADD wants the score before the member, while HSET wants the field before its value,
            // hence the different order of the pushes below.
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
            // One answer for each of the three commands above, read before the next batch so that
            // unsent data does not pile up.
            conn.drain(3);
        }
    });
}

} // namespace tw::server
