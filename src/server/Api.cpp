/*
 * Serves the game's HTTP interface: player accounts, leaderboards and achievements, with JSON
 * answers. Each route runs inside a wrapper that limits the request rate and turns thrown errors
 * into status codes, so handlers simply throw when a check fails. Handlers then authenticate where
 * needed, check the input and go to the store. A score that would be a new best must also pass the
 * replay verifier before it is stored.
 */
#include "server/Api.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/replay/ReplayFile.h"
#include "server/RedisStore.h"
#include "server/ReplayVerifier.h"
#include "server/Requests.h"
#include "server/Tokens.h"

namespace tw::server {

namespace {

using nlohmann::json;

void answer(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

json entriesJson(const std::vector<BoardEntry>& entries) {
    // Starts as an explicit array so that an empty board gives [] and not null.
    json out = json::array();
    for (const auto& e : entries)
        out.push_back({{"rank", e.rank}, {"player", e.player}, {"name", e.name}, {"score", e.score}});
    return out;
}

// Tells a missing parameter from an empty one: without `limit` the result is nullopt, with
// `?limit=` it is an empty string.
std::optional<std::string> param(const httplib::Request& req, const char* name) {
    if (!req.has_param(name)) return std::nullopt;
    return req.get_param_value(name);
}

struct Player {
    std::string id;
    std::string name;
};

} // namespace

// The limiters read config_, not the moved-from parameter, so config_ must be declared before
// them. Verifications get a per-second rate and a burst of ten seconds' worth, but at least one:
// 30 a minute gives 0.5 and 5, while 3 a minute gives 0.05 and 1.
Api::Api(RedisStore& store, ReplayVerifier& verifier, ApiConfig config)
    : store_(store),
      verifier_(verifier),
      config_(std::move(config)),
      perAddress_(config_.ratePerSecond, config_.rateBurst),
      verifies_(config_.verifiesPerMinute / 60.0, std::max(1.0, config_.verifiesPerMinute / 6.0)) {}

// The handlers keep `this`, so the Api must outlive the server's use of them. The local helpers
// are captured by value because they end with this call.
void Api::install(httplib::Server& server) {
    // Every route: the client's rate first, then the handler; what it throws becomes the answer.
    auto route = [this](auto fn) {
        return [this, fn](const httplib::Request& req, httplib::Response& res) {
            try {
                if (!perAddress_.allow(req.remote_addr)) throw ApiError(429, "too many requests");
                fn(req, res);
            } catch (const ApiError& e) {
                answer(res, e.status(), {{"error", e.what()}});
            } catch (const StorageError& e) {
                // The detail goes to the server's error output only; the client gets a general
                // 503. Exceptions of other types leave this wrapper for the exception handler set
                // below.
                std::fprintf(stderr, "tumbleway-server: %s\n", e.what());
                answer(res, 503, {{"error", "storage unavailable"}});
            }
        };
    };
    auto authenticate = [this](const httplib::Request& req) {
        const Credentials c = parseCredentials(req.get_header_value("Authorization"));
        const auto record = store_.player(c.player);
        // An unknown player and a wrong secret get the same answer, so it does not tell which ids
        // exist. The record is tested first because it may be empty.
        if (!record || !sameSecret(sha256Hex(c.secret), record->tokenHash)) throw ApiError(401, "invalid token");
        return Player{c.player, record->name};
    };
    auto board = [this](const httplib::Request& req) {
        // Takes the first group of the route's pattern, so it fits only routes whose pattern
        // captures the board's id there.
        const std::string id = req.matches[1];
        if (!config_.leaderboards.count(id)) throw ApiError(404, "no leaderboard '" + id + "'");
        return id;
    };

    server.Get("/v1/health", route([this](const httplib::Request&, httplib::Response& res) {
                   // Thrown as a storage error so that the wrapper answers 503, as for other
                   // storage trouble.
                   if (!store_.ping()) throw StorageError("redis: no answer to PING");
                   answer(res, 200, {{"ok", true}, {"scene", digestText(verifier_.sceneDigest())}});
               }));

    server.Post("/v1/players", route([this](const httplib::Request& req, httplib::Response& res) {
                    const json body = parseBody(req.body, kSmallBody);
                    const std::string name = checkName(body);
                    const std::string id = randomHex(16);
                    const std::string secret = randomHex(32);
                    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count();
                    // Only the hash of the secret goes to the store; the answer below is the one
                    // place where the secret itself is handed out.
                    if (!store_.createPlayer(id, name, sha256Hex(secret), now)) throw StorageError("player id taken");
                    answer(res, 201, {{"player", id}, {"name", name}, {"token", id + "." + secret}});
                }));

    server.Get("/v1/me", route([authenticate](const httplib::Request& req, httplib::Response& res) {
                   const Player p = authenticate(req);
                   answer(res, 200, {{"player", p.id}, {"name", p.name}});
               }));

    server.Post(R"(/v1/leaderboards/([^/]+)/scores)",
                route([this, authenticate, board](const httplib::Request& req, httplib::Response& res) {
                    const Player p = authenticate(req);
                    const std::string id = board(req);
                    const json body = parseBody(req.body, kScoreBody);
                    const std::int64_t score = checkScore(body);
                    const std::string replay = checkReplayText(body);
                    const json start = checkStart(body);
                    std::optional<std::int64_t> old = store_.best(id, p.id);
                    // Captures `old` by reference, so it can be asked again after a retry changes
                    // it. An equal score is not better, and without a stored best any score that
                    // passed the checks counts as new.
                    auto notBetter = [&] { return old && score <= *old; };
                    if (notBetter()) {
                        answer(res, 200, {{"newBest", false}, {"best", *old}});
                        return;
                    }
                    // Asked for only here, so a score that does not beat the stored best may come
                    // without a replay.
                    if (replay.empty()) throw ApiError(422, "a new best needs the run's replay");
                    // Counted per player, and only for requests that really reach the verifier.
                    if (!verifies_.allow(p.id)) throw ApiError(429, "too many replays to check; try later");
                    const Verdict v = verifier_.verify(replay, start, score);
                    if (!v.accepted) throw ApiError(422, v.reason);
                    // Another request may change the best meanwhile. With old 100 and score 300,
                    // if 200 got in first, `old` becomes 200 and the store is tried again; if 350
                    // got in, the answer is newBest false with 350. The replay is not verified
                    // again, as it and the score stay the same.
                    for (int attempt = 0; attempt < 5; ++attempt) {
                        const SubmitResult r = store_.submitBest(id, p.id, p.name, old, score);
                        if (r.stored) {
                            answer(res, 200, {{"newBest", true}, {"best", score}, {"rank", r.rank}});
                            return;
                        }
                        old = r.best;
                        if (notBetter()) {
                            answer(res, 200, {{"newBest", false}, {"best", *old}});
                            return;
                        }
                    }
                    throw ApiError(409, "the best kept changing; try again");
                }));

    server.Get(R"(/v1/leaderboards/([^/]+)/top)",
               route([this, board](const httplib::Request& req, httplib::Response& res) {
                   const std::string id = board(req);
                   const int limit = checkRange(param(req, "limit"), "limit", 1, kMaxTopLimit, 10);
                   answer(res, 200, {{"entries", entriesJson(store_.top(id, limit))}});
               }));

    server.Get(R"(/v1/leaderboards/([^/]+)/me)",
               route([this, authenticate, board](const httplib::Request& req, httplib::Response& res) {
                   const Player p = authenticate(req);
                   const std::string id = board(req);
                   const int around = checkRange(param(req, "around"), "around", 0, kMaxAround, 2);
                   const AroundResult r = store_.around(id, p.id, around);
                   json out = {{"entries", entriesJson(r.entries)}};
                   // A player without a rank gets an explicit null, while "score" is left out
                   // unless the player's own entry is in the list.
                   out["rank"] = r.rank ? json(*r.rank) : json(nullptr);
                   for (const auto& e : r.entries)
                       if (e.player == p.id) out["score"] = e.score;
                   answer(res, 200, out);
               }));

    server.Post(
        R"(/v1/achievements/([^/]+))", route([this, authenticate](const httplib::Request& req, httplib::Response& res) {
            const Player p = authenticate(req);
            const std::string id = req.matches[1];
            if (!config_.achievements.count(id)) throw ApiError(404, "no achievement '" + id + "'");
            const json body = parseBody(req.body, kSmallBody);
            const double progress = checkProgress(body);
            const ProgressResult r = store_.raiseProgress(p.id, id, progress);
            // Judged from the values before and after the raise: from 80 to 100 is newly unlocked,
            // but sending 100 again finds 100 before and is not.
            answer(
                res, 200,
                {{"progress", r.now}, {"unlocked", r.now >= 100}, {"newlyUnlocked", r.now >= 100 && r.before < 100}});
        }));

    server.Get("/v1/achievements", route([this, authenticate](const httplib::Request& req, httplib::Response& res) {
                   const Player p = authenticate(req);
                   // An explicit object, so a player with no achievements gets {} and not null.
                   json list = json::object();
                   for (const auto& [id, progress] : store_.achievements(p.id)) list[id] = progress;
                   answer(res, 200, {{"achievements", list}});
               }));

    // What the library answers itself (no route, a body over the largest limit, a bad request line) gets
    // a JSON body too; an unexpected exception is a 500 that says nothing of the inside.
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // The library calls this for error answers from the routes as well; those already have a
        // body, which must stay.
        if (!res.body.empty()) return;
        const char* what = res.status == 404   ? "no such route"
                           : res.status == 413 ? "body over this route's limit"
                           : res.status == 405 ? "method not allowed"
                           : res.status < 500  ? "bad request"
                                               : "internal error";
        res.set_content(json{{"error", what}}.dump(), "application/json");
    });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        try {
            // Rethrown because an exception_ptr gives no access to its message; the text is
            // logged, not sent.
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tumbleway-server: error: %s\n", e.what());
        } catch (...) {}
        answer(res, 500, {{"error", "internal error"}});
    });
    // Leaves 64 KiB above the score route's limit, so a body slightly too long still reaches
    // parseBody, which is given the route's own limit.
    server.set_payload_max_length(kScoreBody + 64 * 1024);
}

} // namespace tw::server
