#pragma once
#include <cstdint>
#include <set>
#include <string>

#include "server/RunQueue.h"
#include "server/RunRules.h"
#include "server/SharedRateLimiter.h"
#include "server/http/HttpMessage.h"

namespace tw::server {

class RedisStore;

struct RunsConfig {
    std::int64_t maxQueue = 2000;                 // runs waiting for a verifier; past it 503
    int retryAfterSeconds = 5;                    // what a full queue asks the client to wait
    std::int64_t keepMs = 8LL * 24 * 3600 * 1000; // how long a run's outcome can be asked for
    RunLimits limits;
    GoldPace pace;
    // The check budget of each player, in frames (checkCost), shared by every server: it comes back at
    // this many frames a second (five times what one game plays; 0: no budget) ...
    double checkFramesPerSecond = 300;
    // ... up to this many at once: three twelve-hour runs.
    double checkBudgetFrames = 3.0 * kMaxRunFrames;
};

// The run routes (docs/server.md): a ticket at a run's start, the run's replay at its end (checked
// here for what is cheap, then queued for a verifier: 202 and the run's id), and the run's outcome.
// Each handler is called with the authenticated player; what it refuses is thrown as ApiError.
class RunsApi {
public:
    RunsApi(RedisStore& store, std::uint64_t sceneDigest, std::set<std::string> leaderboards, RunsConfig config);

    void ticket(const std::string& player, http::Response& res);
    void post(const std::string& player, const http::Request& req, http::Response& res);
    void status(const std::string& player, const std::string& run, http::Response& res);
    RunQueue& queue() { return queue_; }

private:
    RunQueue queue_;
    SharedRateLimiter budget_;
    std::uint64_t sceneDigest_;
    std::set<std::string> leaderboards_;
    RunsConfig config_;
};

std::int64_t nowMs();

} // namespace tw::server
