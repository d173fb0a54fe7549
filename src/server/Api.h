#pragma once
#include <chrono>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "server/ReadCaches.h"
#include "server/RunsApi.h"
#include "server/SharedRateLimiter.h"
#include "server/http/BodyEncoding.h"
#include "server/http/HttpMessage.h"

namespace tw::server {

namespace http {
class Router;
}

class Metrics;
class RedisStore;
class ReplayVerifier;

struct ApiConfig {
    std::set<std::string> leaderboards; // the identifiers the game sends (settings "ids.leaderboard_*")
    std::set<std::string> achievements; // "ids.achievement_*"
    double ratePerSecond = 100;         // requests per client address, and per player; 0: no limit
    double rateBurst = 200;
    std::set<std::string> trustedProxies;     // peers whose X-Forwarded-For names the client
    std::string metricsToken;                 // GET /metrics wants "Authorization: Bearer TOKEN"; none: refused
    std::chrono::milliseconds topMaxAge{250}; // a board's top answered from memory this long after Redis showed it
    RunsConfig runs;
};

// The JSON interface under /v1/ (docs/server.md, whose route table is routes() row for row). Bad input
// of every kind is a 4xx with {"error": TEXT}; Redis out of reach is 503.
class Api {
public:
    struct Player {
        std::string id;
        std::string name;
    };
    // What a handler gets: the request, and the player its token names on a route that takes one.
    struct Call {
        const http::Request& req;
        Player player;
        const std::string& id(std::size_t i = 0) const { return req.captures.at(i); }
    };
    using Handler = void (Api::*)(const Call&, http::Response&);
    struct Route {
        const char* method;
        const char* pattern;
        Handler handler;
        bool token;                    // the route needs "Authorization: Bearer PLAYER.SECRET"
        std::size_t bodyLimit;         // bytes as sent
        std::size_t inflatedLimit = 0; // bytes a gzip body may inflate to (0: the body limit)
    };
    static const std::vector<Route>& routes();

    Api(RedisStore& store, ReplayVerifier& verifier, Metrics& metrics, ApiConfig config);
    void install(http::Router& router);

    // The client a request comes from: the peer, or the address a trusted proxy forwarded.
    std::string clientAddress(const http::Request& req) const;

private:
    void health(const Call& call, http::Response& res);
    void signUp(const Call& call, http::Response& res);
    void me(const Call& call, http::Response& res);
    void postScore(const Call& call, http::Response& res);
    void runTicket(const Call& call, http::Response& res);
    void postRun(const Call& call, http::Response& res);
    void runStatus(const Call& call, http::Response& res);
    void top(const Call& call, http::Response& res);
    void around(const Call& call, http::Response& res);
    void raiseAchievement(const Call& call, http::Response& res);
    void listAchievements(const Call& call, http::Response& res);
    void metrics(const Call& call, http::Response& res);

    void run(const Route& route, const http::Request& req, http::Response& res);
    // A top kept within topMaxAge, on the front's own thread; false when none is.
    bool topAtOnce(const http::Request& req, http::Response& res);
    Player authenticate(const http::Request& req);
    const std::string& board(const Call& call) const;

    RedisStore& store_;
    ReplayVerifier& verifier_;
    Metrics& metrics_;
    ApiConfig config_;
    SharedRateLimiter perAddress_;
    SharedRateLimiter perPlayer_;
    PlayerCache players_;
    TopCache tops_;
    RunsApi runs_;
    http::InflateBudget inflating_{http::kInflateBudget};
};

} // namespace tw::server
