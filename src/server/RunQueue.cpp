/*
 * Keeps run tickets, the stream of posted runs and their outcomes in Redis, and turns Redis
 * replies into plain structs. A ticket's hash starts as open, enqueue moves it to pending and adds
 * a stream entry, next hands that entry to a consumer, and finish records the outcome and removes
 * the entry. Those state changes are Lua scripts, which Redis runs one at a time, so two processes
 * working on one run cannot interleave halfway. The group that prepare creates has to exist before
 * next can read through it.
 */
#include "server/RunQueue.h"

#include <charconv>

#include <hiredis/hiredis.h>

#include "platform/desktop/Gzip.h"
#include "server/RedisStore.h"
#include "server/Requests.h"
#include "server/Tokens.h"

namespace tw::server {

namespace {

// KEYS run; ARGV player, seed, issued, keep ms. One script, one acknowledged write: a ticket never stands
// without its expiry.
const char* kIssue = R"(
redis.call('HSET', KEYS[1], 'player', ARGV[1], 'seed', ARGV[2], 'issued', ARGV[3], 'state', 'open')
redis.call('PEXPIRE', KEYS[1], ARGV[4])
return 1)";

// KEYS run, stream; ARGV player, board, score, replay, now, max queue, run.
const char* kEnqueue = R"(
local st = redis.call('HGET', KEYS[1], 'state')
if not st then return 'missing' end
if redis.call('HGET', KEYS[1], 'player') ~= ARGV[1] then return 'other' end
if st ~= 'open' then return 'used' end
if redis.call('XLEN', KEYS[2]) >= tonumber(ARGV[6]) then return 'full' end
redis.call('HSET', KEYS[1], 'state', 'pending', 'board', ARGV[2], 'score', ARGV[3], 'posted', ARGV[5])
redis.call('XADD', KEYS[2], '*', 'run', ARGV[7], 'replaygz', ARGV[4])
return 'queued')";

// KEYS run, stream, rank, best, name, verified, achievements, player;
// ARGV entry, outcome, reason, gold, goldAt, Round, Round2, group, achievement...
// Scores are non-negative decimal texts without leading zeros: the longer is larger, else the text order.
const char* kFinish = R"(
local st = redis.call('HGET', KEYS[1], 'state')
if st == 'pending' then
  if ARGV[2] == 'kept' then
    local player = redis.call('HGET', KEYS[1], 'player')
    local score = redis.call('HGET', KEYS[1], 'score')
    local cur = redis.call('HGET', KEYS[4], player)
    if not cur or #score > #cur or (#score == #cur and score > cur) then
      redis.call('HSET', KEYS[4], player, score)
      redis.call('HSET', KEYS[5], player, redis.call('HGET', KEYS[8], 'name') or '')
      redis.call('ZADD', KEYS[3], score, player)
      cur = score
    end
    local rank = redis.call('ZREVRANK', KEYS[3], player)
    redis.call('HSET', KEYS[1], 'state', 'kept', 'rank', rank + 1, 'best', cur)
    for i = 9, #ARGV do redis.call('HSET', KEYS[7], ARGV[i], '100') end
    local at = tonumber(redis.call('HGET', KEYS[6], 'goldAt') or '0')
    if tonumber(ARGV[5]) >= at then redis.call('HSET', KEYS[6], 'gold', ARGV[4], 'goldAt', ARGV[5]) end
    if ARGV[6] == '1' then redis.call('HSET', KEYS[6], 'Round', '1') end
    if ARGV[7] == '1' then redis.call('HSET', KEYS[6], 'Round2', '1') end
  else
    redis.call('HSET', KEYS[1], 'state', 'refused', 'reason', ARGV[3])
  end
  st = redis.call('HGET', KEYS[1], 'state')
end
redis.call('XACK', KEYS[2], ARGV[8], ARGV[1])
redis.call('XDEL', KEYS[2], ARGV[1])
return st or 'missing')";

// KEYS stream; ARGV group, consumer, entry. XCLAIM with JUSTID leaves the delivery count as it is.
const char* kKeepClaim = R"(
local p = redis.call('XPENDING', KEYS[1], ARGV[1], ARGV[3], ARGV[3], 1)
if #p == 0 or p[1][2] ~= ARGV[2] then return 0 end
redis.call('XCLAIM', KEYS[1], ARGV[1], ARGV[2], 0, ARGV[3], 'JUSTID')
return 1)";

// Copies a hiredis reply, arrays by recursion, into values that own their data, so callers can
// keep them after the reply is gone. A null reply and a Redis nil both come out as Nil.
RedisValue plain(const redisReply* r) {
    RedisValue v;
    if (!r) return v;
    switch (r->type) {
    case REDIS_REPLY_INTEGER:
        v.kind = RedisValue::Kind::Integer;
        v.integer = r->integer;
        v.text = std::to_string(r->integer);
        break;
    case REDIS_REPLY_ARRAY:
        v.kind = RedisValue::Kind::Array;
        for (std::size_t i = 0; i < r->elements; ++i) v.items.push_back(plain(r->element[i]));
        break;
    case REDIS_REPLY_NIL: break;
    // The length is passed along because a gzipped replay can contain zero bytes, at which a copy
    // of a plain C string would stop.
    default: v.kind = RedisValue::Kind::Text; v.text.assign(r->str, r->len);
    }
    return v;
}

// Accepts the text only when the whole of it is one number in range: "120" gives 120, while "",
// "12x" and a value beyond 64 bits give the fallback. A missing hash field arrives here as empty
// text and so reads as 0 by default.
std::int64_t number(const std::string& s, std::int64_t fallback = 0) {
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size() ? v : fallback;
}

// A hash's fields from HGETALL.
std::string fieldOf(const RedisValue& all, const char* name) {
    // Names sit at even positions with their values right after them; a trailing name without a
    // value is never looked at.
    for (std::size_t i = 0; i + 1 < all.items.size(); i += 2)
        if (all.items[i].text == name) return all.items[i + 1].text;
    // An absent field and one holding empty text look the same to the caller.
    return {};
}

// One entry [id, [field, value, ...]] as a queued run.
std::optional<QueuedRun> entryOf(const RedisValue& e) {
    // An entry can come back with nil in place of its fields; there is no run in it to hand out.
    if (e.items.size() < 2 || e.items[1].nil()) return std::nullopt;
    QueuedRun q;
    q.entry = e.items[0].text;
    q.run = fieldOf(e.items[1], "run");
    // Queued gzipped (the text of a long run shrinks eighty-fold in Redis and on the way to its replicas);
    // an entry of an earlier server holds the text itself.
    const std::string packed = fieldOf(e.items[1], "replaygz");
    // No packed field means the older form of entry, whose replay needs no unpacking.
    if (packed.empty()) {
        q.replay = fieldOf(e.items[1], "replay");
    } else if (Inflated text = gunzipText(packed, kRunInflated); text.text) {
        q.replay = std::move(*text.text);
    } else {
        // The run is still returned, with its entry and run id, because finish needs both to
        // refuse it and take it off the stream.
        q.unreadable = "the queued replay " + text.error;
    }
    return q;
}

} // namespace

// The braces are part of the key, so run "ab" lives at "tw:run:{ab}". In a Redis Cluster the text
// between them alone picks the slot.
std::string runKey(const std::string& run) { return "tw:run:{" + run + "}"; }
std::string verifiedKey(const std::string& player) { return "tw:verified:{" + player + "}"; }

// Asks the master because a replica may lag: a ticket read right after it was issued has to be
// found.
RedisValue RunQueue::read(const std::vector<std::string>& args) {
    return pool_.run(RedisPool::Role::master, [&](RedisConnection& c) { return plain(c.command(args).r); });
}

RedisValue RunQueue::write(const std::vector<std::string>& args) {
    return pool_.write([&](RedisConnection& c) { return plain(c.command(args).r); });
}

RedisValue RunQueue::script(const char* body, const std::vector<std::string>& keys,
                            const std::vector<std::string>& args) {
    return pool_.write([&](RedisConnection& c) { return plain(c.script(body, keys, args).r); });
}

// Can be run at each start. Starting the group at id 0 makes it deliver entries that were in the
// stream before the group existed, and a BUSYGROUP error only says that the group is there
// already, with its position untouched. Other errors go on to the caller.
void RunQueue::prepare() {
    try {
        write({"XGROUP", "CREATE", kStream, kGroup, "0", "MKSTREAM"});
    } catch (const StorageError& e) {
        if (std::string(e.what()).find("BUSYGROUP") == std::string::npos) throw;
    }
}

std::string RunQueue::issueTicket(const std::string& player, std::uint32_t seed, std::int64_t nowMs,
                                  std::int64_t keepMs) {
    // The random id is both the ticket's and the later run's key, in the 32 hexadecimal digits
    // that RunsApi checks for.
    const std::string id = randomHex(16);
    script(kIssue, {runKey(id)}, {player, std::to_string(seed), std::to_string(nowMs), std::to_string(keepMs)});
    return id;
}

std::optional<Ticket> RunQueue::ticket(const std::string& id) {
    const RedisValue all = read({"HGETALL", runKey(id)});
    // HGETALL answers an empty array for a key that does not exist, so an expired ticket and one
    // never issued look alike.
    if (all.items.empty()) return std::nullopt;
    Ticket t;
    t.id = id;
    t.player = fieldOf(all, "player");
    // Parsed as 64 bits first, since a seed such as 4294967295 does not fit a signed 32-bit
    // number.
    t.seed = static_cast<std::uint32_t>(number(fieldOf(all, "seed")));
    t.issuedMs = number(fieldOf(all, "issued"));
    t.state = fieldOf(all, "state");
    return t;
}

// Checks and changes the ticket in one script, so of two posts with the same ticket only the first
// finds it open and the second gets Used. A full queue leaves the ticket open, and the same run
// can be posted again later.
EnqueueResult RunQueue::enqueue(const std::string& run, const std::string& player, const std::string& board,
                                std::int64_t score, const std::string& replay, std::int64_t nowMs,
                                std::int64_t maxQueue) {
    // The score goes in as std::to_string writes it, without leading zeros. The best-score
    // comparison in kFinish depends on that: "1000" beats "999" by length, "950" beats "949" by
    // text order.
    const RedisValue r = script(
        kEnqueue, {runKey(run), kStream},
        {player, board, std::to_string(score), gzipText(replay), std::to_string(nowMs), std::to_string(maxQueue), run});
    if (r.text == "queued") return EnqueueResult::Queued;
    if (r.text == "other") return EnqueueResult::OtherPlayer;
    if (r.text == "used") return EnqueueResult::Used;
    if (r.text == "full") return EnqueueResult::Full;
    return EnqueueResult::Missing;
}

// Fields the run has not reached yet are absent from its hash and keep empty text or 0: score and
// board appear with pending, rank and best with kept, reason with refused.
std::optional<RunStatus> RunQueue::status(const std::string& run) {
    const RedisValue all = read({"HGETALL", runKey(run)});
    if (all.items.empty()) return std::nullopt;
    RunStatus s;
    s.player = fieldOf(all, "player");
    s.state = fieldOf(all, "state");
    s.board = fieldOf(all, "board");
    s.score = number(fieldOf(all, "score"));
    s.rank = number(fieldOf(all, "rank"));
    s.best = number(fieldOf(all, "best"));
    s.reason = fieldOf(all, "reason");
    return s;
}

VerifiedState RunQueue::verified(const std::string& player) {
    const RedisValue all = read({"HGETALL", verifiedKey(player)});
    VerifiedState v;
    v.gold = static_cast<std::int32_t>(number(fieldOf(all, "gold")));
    v.goldAtMs = number(fieldOf(all, "goldAt"));
    // No verified run has set a time yet, so the clock for earning gold starts at sign-up. That
    // field is in seconds, hence the factor 1000.
    if (v.goldAtMs == 0) v.goldAtMs = number(read({"HGET", playerKey(player), "created"}).text) * 1000;
    v.round = static_cast<std::int32_t>(number(fieldOf(all, "Round")));
    v.round2 = static_cast<std::int32_t>(number(fieldOf(all, "Round2")));
    return v;
}

// Entries already handed to a verifier still count, because they leave the stream only when finish
// deletes them. It is the same length that enqueue holds against its maximum.
std::int64_t RunQueue::depth() { return read({"XLEN", kStream}).integer; }

std::optional<QueuedRun> RunQueue::next(const std::string& consumer, std::int64_t claimIdleMs, int blockMs) {
    // Scans from the start of the pending list on each call, so the oldest abandoned entry comes
    // first. It goes through write because claiming changes the entry's owner and delivery count.
    const RedisValue claimed =
        write({"XAUTOCLAIM", kStream, kGroup, consumer, std::to_string(claimIdleMs), "0-0", "COUNT", "1"});
    if (claimed.items.size() >= 2 && !claimed.items[1].items.empty()) {
        if (auto q = entryOf(claimed.items[1].items[0])) {
            // The claim's answer does not tell how often the entry was delivered, so that is asked
            // separately: a row of XPENDING is id, consumer, idle time, deliveries. The count lets
            // a caller notice a run that keeps losing its verifier.
            const RedisValue p = read({"XPENDING", kStream, kGroup, q->entry, q->entry, "1"});
            if (!p.items.empty() && p.items[0].items.size() >= 4) q->deliveries = p.items[0].items[3].integer;
            return q;
        }
    }
    // The id ">" asks for entries never delivered to the group. A blockMs of 0 would make Redis
    // wait without end.
    const RedisValue got = write({"XREADGROUP", "GROUP", kGroup, consumer, "COUNT", "1", "BLOCK",
                                  std::to_string(blockMs), "STREAMS", kStream, ">"});
    // The answer nests as [[stream, [entry]]]; a wait that timed out answers nil, which has no
    // items.
    if (got.items.empty() || got.items[0].items.size() < 2 || got.items[0].items[1].items.empty()) return std::nullopt;
    return entryOf(got.items[0].items[1].items[0]);
}

// Has to be called more often than the claimIdleMs that other consumers pass to next, or one of
// them takes the entry in between. The script compares the owner before it claims, so a verifier
// that lost the entry cannot take it back.
bool RunQueue::keepClaim(const std::string& consumer, const std::string& entry) {
    // On the master without waiting for replicas: an idle time is worth nothing after a failover.
    return pool_
               .run(RedisPool::Role::master,
                    [&](RedisConnection& c) {
                        return plain(c.script(kKeepClaim, {kStream}, {kGroup, consumer, entry}).r);
                    })
               .integer == 1;
}

std::string RunQueue::finish(const QueuedRun& run, const RunOutcome& outcome) {
    // The script's keys contain the player and board, so these are read beforehand. Neither
    // changes once a run is pending. If the hash has expired both are empty, and the script then
    // touches none of those keys: it removes the entry and answers "missing".
    const std::optional<RunStatus> s = status(run.run);
    const std::string player = s ? s->player : std::string();
    const std::string board = s ? s->board : std::string();
    // The order is that of ARGV in kFinish. Gold is stored only if its time is not older than the
    // stored one: with goldAt at 5000, a run whose ticket dates from 4000 leaves the gold alone.
    std::vector<std::string> args{run.entry,
                                  outcome.kept ? "kept" : "refused",
                                  outcome.reason,
                                  std::to_string(outcome.end.gold),
                                  std::to_string(outcome.end.goldAtMs),
                                  std::to_string(outcome.end.round),
                                  std::to_string(outcome.end.round2),
                                  kGroup};
    // Achievements come last because their number varies; eight fixed values precede them, so the
    // script's loop starts at 9.
    args.insert(args.end(), outcome.achievements.begin(), outcome.achievements.end());
    return script(kFinish,
                  {runKey(run.run), kStream, rankKey(board), bestKey(board), nameKey(board), verifiedKey(player),
                   achievementsKey(player), playerKey(player)},
                  args)
        .text;
}

} // namespace tw::server
