/*
 * Answers the JSON routes by tying the router to the Redis store, the run checks and two read
 * caches. install() hands each row of the route table to the router, and a matched request passes
 * through run(), which applies the limits, the token and the inflation before it calls the row's
 * handler. Handlers refuse by throwing ApiError or StorageError, which run() turns into the
 * answer. topAtOnce() is the one path around run(), so it repeats the board check and the address
 * limit itself.
 */
#include "server/Api.h"

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/physics/PhysicsVersion.h"
#include "platform/replay/ReplayFile.h"
#include "server/Metrics.h"
#include "server/RedisStore.h"
#include "server/ReplayVerifier.h"
#include "server/Requests.h"
#include "server/Tokens.h"
#include "server/http/Router.h"

namespace tw::server {

namespace {

using nlohmann::json;

json entriesJson(const std::vector<BoardEntry>& entries) {
    // An explicit array, so that a board without entries is sent as [] and not as null.
    json out = json::array();
    for (const auto& e : entries)
        out.push_back({{"rank", e.rank}, {"player", e.player}, {"name", e.name}, {"score", e.score}});
    return out;
}

// The last address of an X-Forwarded-For list: the one the proxy itself added.
std::string lastForwarded(std::string_view list) {
    // Without a comma the whole list is the one entry; "a, b" gives "b" once the space is trimmed.
    // An empty list gives an empty string, which clientAddress() takes as no address.
    const std::size_t comma = list.rfind(',');
    std::string_view last = comma == std::string_view::npos ? list : list.substr(comma + 1);
    while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
    while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
    return std::string(last);
}

} // namespace

// docs/server.md lists these rows in this order.
const std::vector<Api::Route>& Api::routes() {
    // Static because install() stores references to these rows in the router's callbacks: they
    // must stay where they are after this call returns.
    static const std::vector<Route> table = {
        {"POST", "/v1/players", &Api::signUp, false, kSmallBody},
        {"GET", "/v1/me", &Api::me, true, 0},
        {"POST", "/v1/runs/tickets", &Api::runTicket, true, kSmallBody},
        {"POST", "/v1/runs", &Api::postRun, true, kScoreBody, kRunInflated},
        {"GET", "/v1/runs/{id}", &Api::runStatus, true, 0},
        {"POST", "/v1/leaderboards/{id}/scores", &Api::postScore, true, kSmallBody},
        {"GET", "/v1/leaderboards/{id}/top", &Api::top, false, 0},
        {"GET", "/v1/leaderboards/{id}/me", &Api::around, true, 0},
        {"POST", "/v1/achievements/{id}", &Api::raiseAchievement, true, kSmallBody},
        {"GET", "/v1/achievements", &Api::listAchievements, true, 0},
        {"GET", "/v1/health", &Api::health, false, 0},
        {"GET", "/metrics", &Api::metrics, false, 0},
    };
    return table;
}

// The `config` argument is moved away first, so the later members read config_; that works because
// config_ is declared before them in the class. The store, the verifier and the metrics are kept
// by reference and must outlive this object.
Api::Api(RedisStore& store, ReplayVerifier& verifier, Metrics& metrics, ApiConfig config)
    : store_(store),
      verifier_(verifier),
      metrics_(metrics),
      config_(std::move(config)),
      perAddress_(store.pool(), "address", config_.ratePerSecond, config_.rateBurst),
      perPlayer_(store.pool(), "player", config_.ratePerSecond, config_.rateBurst),
      runs_(store, verifier.sceneDigest(), config_.leaderboards, config_.runs) {}

void Api::install(http::Router& router) {
    runs_.queue().prepare();
    for (const Route& r : routes()) {
        // The callbacks capture `this`, so this object must live as long as the router may call
        // them.
        http::RouteSpec spec{r.method, r.pattern, r.bodyLimit,
                             [this, &r](const http::Request& req, http::Response& res) { run(r, req, res); }};
        // The most read of all routes may answer from memory.
        if (r.handler == &Api::top)
            spec.atOnce = [this](const http::Request& req, http::Response& res) { return topAtOnce(req, res); };
        router.add(std::move(spec));
    }
}

std::string Api::clientAddress(const http::Request& req) const {
    // Any client can write the header itself, so it counts only when the direct peer is a
    // configured proxy; otherwise the limit could be dodged by sending a new address each time.
    if (!config_.trustedProxies.count(req.peer)) return req.peer;
    const std::string forwarded = lastForwarded(req.header("x-forwarded-for"));
    return forwarded.empty() ? req.peer : forwarded;
}

// Every route: the client's rate first, then its token and the player's rate, then the handler; what it
// throws becomes the answer.
void Api::run(const Route& route, const http::Request& req, http::Response& res) {
    try {
        // Before the token, because an unknown player is never cached: each such token costs a
        // store lookup, and this bounds them per address.
        if (!perAddress_.allowFast(clientAddress(req))) throw ApiError(429, "too many requests");
        // A route without a token gets a Player with empty fields, so its handler must not rely on
        // call.player.
        Player player = route.token ? authenticate(req) : Player{};
        if (route.token && !perPlayer_.allowFast(player.id)) throw ApiError(429, "too many requests");
        // A compressed body is inflated only for a client that passed the checks above.
        std::optional<http::InflateBudget::Hold> hold;
        // Both live outside the block because Call refers to the inflated request while the
        // handler runs. Declared after `hold`, the request is also destroyed before it.
        std::optional<http::Request> inflated;
        if (!req.header("content-encoding").empty()) {
            // The incoming request is const, so a copy is inflated in place; plain bodies skip
            // this copy.
            inflated = req;
            try {
                // A row with no inflated limit falls back to its limit for bytes as sent, so only
                // POST /v1/runs names a separate one.
                http::inflateBody(*inflated, route.inflatedLimit ? route.inflatedLimit : route.bodyLimit, inflating_,
                                  hold);
            } catch (const ApiError& e) {
                // Only a 503 raised by the inflation asks the client to come back in a second; the
                // rethrow leaves status and text to the outer catch.
                if (e.status() == 503) res.headers.emplace_back("Retry-After", "1");
                throw;
            }
        }
        (this->*route.handler)(Call{inflated ? *inflated : req, std::move(player)}, res);
    } catch (const ApiError& e) {
        res.error(e.status(), e.what());
    } catch (const StorageError& e) {
        // The detail goes to the log, and the client sees only a fixed text.
        std::fprintf(stderr, "tumbleway-server: %s\n", e.what());
        res.error(503, "storage unavailable");
    }
}

// Looks in the cache first and in the store on a miss, then compares hashes, since the record
// holds no plain secret. An unknown player and a wrong secret get the same 401, so the answer
// doesn't tell which it was.
Api::Player Api::authenticate(const http::Request& req) {
    const Credentials c = parseCredentials(req.header("authorization"));
    auto record = players_.find(c.player);
    if (!record) {
        record = store_.player(c.player);
        if (record) players_.keep(c.player, *record);
    }
    // The test for a missing record must come first: the right side dereferences it.
    if (!record || !sameSecret(sha256Hex(c.secret), record->tokenHash)) throw ApiError(401, "invalid token");
    return Player{c.player, record->name};
}

// Returns a reference into the request's captures, valid only as long as the request.
const std::string& Api::board(const Call& call) const {
    const std::string& id = call.id();
    if (!config_.leaderboards.count(id)) throw ApiError(404, "no leaderboard '" + id + "'");
    return id;
}

void Api::health(const Call&, http::Response& res) {
    // Thrown and not answered here, so that run() logs it and sends the 503.
    if (!store_.ping()) throw StorageError("redis: no answer to PING");
    res.json(200, {{"ok", true},
                   {"scene", digestText(verifier_.sceneDigest())},
                   {"replayVersion", Replay::kVersion},
                   {"physicsVersion", kPhysicsVersion}});
}

void Api::signUp(const Call& call, http::Response& res) {
    const json body = parseBody(call.req.body, kSmallBody);
    const std::string name = checkName(body);
    const std::string id = randomHex(16);
    const std::string secret = randomHex(32);
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // A taken id is reported as a storage error, so the client gets a 503. Only the hash is
    // stored: the answer below is the one time the secret is shown.
    if (!store_.createPlayer(id, name, sha256Hex(secret), now)) throw StorageError("player id taken");
    res.json(201, {{"player", id}, {"name", name}, {"token", id + "." + secret}});
}

void Api::me(const Call& call, http::Response& res) {
    res.json(200, {{"player", call.player.id}, {"name", call.player.name}});
}

// Scores come from verified runs only: the route says where they go now.
void Api::postScore(const Call&, http::Response&) {
    // The route still passes run(), so a caller without a valid token gets 401 before this 410.
    throw ApiError(410, "scores come from verified runs: post the run (POST /v1/runs)");
}

void Api::runTicket(const Call& call, http::Response& res) { runs_.ticket(call.player.id, res); }

void Api::postRun(const Call& call, http::Response& res) { runs_.post(call.player.id, call.req, res); }

void Api::runStatus(const Call& call, http::Response& res) { runs_.status(call.player.id, call.id(), res); }

void Api::top(const Call& call, http::Response& res) {
    const std::string& id = board(call);
    const int limit = checkRange(call.req.param("limit"), "limit", 1, kMaxTopLimit, 10);
    // Asks Redis for players and scores alone; if they equal those of the kept answer, its body
    // goes out again without building JSON.
    if (auto kept = tops_.find(id, limit, store_.topScores(id, limit))) {
        res.status = 200;
        res.body = std::move(*kept);
        return;
    }
    const std::vector<BoardEntry> entries = store_.top(id, limit);
    res.json(200, {{"entries", entriesJson(entries)}});
    // Filed under what this second read shows, not under the earlier topScores(): the board may
    // change between the two, and the key must match the body.
    tops_.keep(id, limit, TopCache::shownBy(entries), res.body);
}

bool Api::topAtOnce(const http::Request& req, http::Response& res) {
    const std::string& id = req.captures.at(0);
    // False leaves the request to the ordinary route, where board() answers 404.
    if (!config_.leaderboards.count(id)) return false;
    // Must stay the same as in top(), because the limit is part of the cache key.
    const int limit = checkRange(req.param("limit"), "limit", 1, kMaxTopLimit, 10);
    auto kept = tops_.recent(id, limit, config_.topMaxAge);
    if (!kept) return false;
    // Charged only once an answer is found. On a false return run() charges the address, so
    // charging earlier would count such a request twice.
    if (!perAddress_.allowFast(clientAddress(req))) {
        res.error(429, "too many requests");
        return true;
    }
    res.status = 200;
    res.body = std::move(*kept);
    return true;
}

void Api::around(const Call& call, http::Response& res) {
    const Player& p = call.player;
    const std::string& id = board(call);
    const int k = checkRange(call.req.param("around"), "around", 0, kMaxAround, 2);
    const AroundResult r = store_.around(id, p.id, k);
    json out = {{"entries", entriesJson(r.entries)}};
    // The rank is null when the store gives none, while "score" is left out unless the player's
    // own row is among the entries.
    out["rank"] = r.rank ? json(*r.rank) : json(nullptr);
    for (const auto& e : r.entries)
        if (e.player == p.id) out["score"] = e.score;
    res.json(200, out);
}

// Achievements come from verified runs only (the verifier unlocks what the game unlocked in the run).
void Api::raiseAchievement(const Call&, http::Response&) {
    throw ApiError(403, "achievements come from verified runs");
}

// The figures are the operator's: behind a token of their own, never a player's.
void Api::metrics(const Call& call, http::Response& res) {
    // Checked first, because an unset token would otherwise equal a header with nothing after the
    // prefix.
    if (config_.metricsToken.empty())
        throw ApiError(403, "this server has no metrics token (TUMBLEWAY_METRICS_TOKEN): /metrics is closed");
    const std::string_view given = call.req.header("authorization");
    constexpr std::string_view kBearer = "Bearer ";
    // substr(0, 7) just shortens on a short header, but substr(7) would throw on one; the ||
    // reaches it only after the prefix matched. Hashing both sides compares texts of equal length
    // whatever was sent.
    if (given.substr(0, kBearer.size()) != kBearer ||
        !sameSecret(sha256Hex(given.substr(kBearer.size())), sha256Hex(config_.metricsToken)))
        throw ApiError(401, "GET /metrics needs the operator's token: Authorization: Bearer TOKEN");
    res.status = 200;
    res.body = metrics_.render();
    res.contentType = "text/plain; version=0.0.4; charset=utf-8";
}

void Api::listAchievements(const Call& call, http::Response& res) {
    // An explicit object, so a player with no achievements gets {} and not null.
    json list = json::object();
    for (const auto& [id, progress] : store_.achievements(call.player.id)) list[id] = progress;
    res.json(200, {{"achievements", list}});
}

} // namespace tw::server
