#pragma once
#include <set>
#include <string>

#include "server/RateLimiter.h"

namespace httplib {
class Server;
}

namespace tw::server {

class RedisStore;
class ReplayVerifier;

struct ApiConfig {
    std::set<std::string> leaderboards; // the identifiers the game sends (settings "ids.leaderboard_*")
    std::set<std::string> achievements; // "ids.achievement_*"
    double ratePerSecond = 100;         // requests per client address; 0: no limit
    double rateBurst = 200;
    double verifiesPerMinute = 30; // replays played per player
};

// The JSON interface under /v1/ (docs/server.md). Bad input of every kind is a 4xx with {"error": TEXT};
// Redis out of reach is 503.
class Api {
public:
    Api(RedisStore& store, ReplayVerifier& verifier, ApiConfig config);
    void install(httplib::Server& server);

private:
    RedisStore& store_;
    ReplayVerifier& verifier_;
    ApiConfig config_;
    RateLimiter perAddress_;
    RateLimiter verifies_;
};

} // namespace tw::server
