#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "server/redis/RedisPool.h"

namespace tw::server {

class ClaimKeeper;
class RunCheck;

// One verifier process's workers: `jobs` threads, each with its own Redis connection, reading the run
// queue as consumers of its one group, checking a run at a time on an engine of its own and storing the
// outcome, and counting it in the figures every server's GET /metrics shows (CheckStats). A run whose
// verifier died or stalled (no word from it for claimIdleMs: a live one keeps the claims of the runs it
// checks, however long a check takes) is claimed again; one that stopped its verifiers kMaxDeliveries
// times is refused.
class VerifierPool {
public:
    struct Options {
        RedisTarget redis; // the master, fixed or by Sentinel
        std::string redisPassword;
        int jobs = 2;
        std::string name;                 // consumer names are NAME-1, NAME-2, ...
        std::int64_t claimIdleMs = 60000; // silence after which a verifier is taken for dead
        int blockMs = 1000;
    };
    static constexpr std::int64_t kMaxDeliveries = 3;

    VerifierPool(const RunCheck& verifier, Options options);
    // Runs until `stop` turns true; each worker finishes the run it checks first.
    void run(const std::atomic<bool>& stop);
    std::int64_t checked() const { return checked_.load(); }

private:
    void work(int index, ClaimKeeper& keeper, const std::atomic<bool>& stop);
    const RunCheck& verifier_;
    Options options_;
    std::atomic<std::int64_t> checked_{0};
};

} // namespace tw::server
