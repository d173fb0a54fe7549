#pragma once
// Runs in Redis: tickets, the queue of runs waiting for a verifier (a Redis Stream read by one consumer
// group), each run's outcome, and what the player's verified runs have shown.
//   tw:run:{T}        hash    player, seed, issued (unix ms), state (open, pending, kept, refused),
//                             board, score, posted, reason, rank, best
//   tw:runs           stream  run, replaygz (the replay gzipped): posted runs not yet checked (group "verifiers")
//   tw:verified:{P}   hash    gold, goldAt, Round, Round2 as the player's verified runs left them
// A run's id is its ticket's. Moving a run out of "open" and queueing it is one script, and so is storing
// its outcome with the board, the achievements and the verified state and acknowledging its entry: a
// verifier that dies between the two leaves the entry pending for another to claim, and a run finished
// once is never finished again.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/RunRules.h"

namespace tw::server {

class RedisPool;

// A reply as plain values.
struct RedisValue {
    enum class Kind { Nil, Integer, Text, Array };
    Kind kind = Kind::Nil;
    std::int64_t integer = 0;
    std::string text; // a bulk or status text; an integer's digits
    std::vector<RedisValue> items;
    bool nil() const { return kind == Kind::Nil; }
};

enum class EnqueueResult { Queued, Missing, OtherPlayer, Used, Full };

struct RunStatus {
    std::string player;
    std::string state; // "open", "pending", "kept", "refused"
    std::string board;
    std::int64_t score = 0;
    std::int64_t rank = 0; // kept: the player's rank on the board (from 1)
    std::int64_t best = 0; // kept: the player's best on the board
    std::string reason;    // refused
};

// A queued run as a verifier reads it.
struct QueuedRun {
    std::string entry; // the stream entry's id
    std::string run;
    std::string replay;
    std::string unreadable; // why the entry's replay could not be read, when it could not
    std::int64_t deliveries = 1;
};

// What a verifier found.
struct RunOutcome {
    bool kept = false;
    std::string reason;
    VerifiedState end; // the store values the run ended with (goldAtMs: the ticket's time)
    std::vector<std::string> achievements;
};

class RunQueue {
public:
    static constexpr const char* kStream = "tw:runs";
    static constexpr const char* kGroup = "verifiers";

    // Writes wait for the replicas the pool's target asks for, as every acknowledged write does.
    explicit RunQueue(RedisPool& pool) : pool_(pool) {}

    // Creates the stream and its group when missing (every server and verifier does at start).
    void prepare();

    std::string issueTicket(const std::string& player, std::uint32_t seed, std::int64_t nowMs, std::int64_t keepMs);
    std::optional<Ticket> ticket(const std::string& id);
    EnqueueResult enqueue(const std::string& run, const std::string& player, const std::string& board,
                          std::int64_t score, const std::string& replay, std::int64_t nowMs, std::int64_t maxQueue);
    std::optional<RunStatus> status(const std::string& run);
    // The verified state; a player without a verified run starts from nothing at `createdMs`.
    VerifiedState verified(const std::string& player);
    // Runs queued and not yet finished.
    std::int64_t depth();

    // The next run for `consumer`: first one pending longer than `claimIdleMs` (its verifier died), else a
    // new one, waiting up to `blockMs`. Empty when there is none.
    std::optional<QueuedRun> next(const std::string& consumer, std::int64_t claimIdleMs, int blockMs);
    // Resets the idle time of `entry` while `consumer` still holds it, without counting a delivery: a
    // verifier keeps the run it checks from being claimed by another. False when it is no longer its own.
    bool keepClaim(const std::string& consumer, const std::string& entry);
    // Stores the outcome (once: a run already finished only has its entry acknowledged). Answers the state.
    std::string finish(const QueuedRun& run, const RunOutcome& outcome);

    // A command on the master, answered as plain values (tools and tests).
    RedisValue read(const std::vector<std::string>& args);

private:
    RedisValue write(const std::vector<std::string>& args);
    RedisValue script(const char* body, const std::vector<std::string>& keys, const std::vector<std::string>& args);
    RedisPool& pool_;
};

std::string runKey(const std::string& run);
std::string verifiedKey(const std::string& player);

} // namespace tw::server
