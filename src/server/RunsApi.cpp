/*
 * Answers the three run requests: it issues a ticket, takes the finished run with its replay, and
 * reports what became of it. A post goes through the checks that need no simulation, then is
 * charged to the player's check budget, then queued, and the client gets 202 and asks for the
 * outcome later by the ticket's id. Run state lives in Redis through queue_ and budget_, so
 * requests for one run may reach different servers.
 */
#include "server/RunsApi.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "platform/core/Errors.h"
#include "server/RedisStore.h"
#include "server/Requests.h"
#include "server/Tokens.h"

namespace tw::server {

namespace {

using nlohmann::json;

// Eight hexadecimal digits fill exactly the 32 bits of a seed.
std::uint32_t randomSeed() { return static_cast<std::uint32_t>(std::stoul(randomHex(4), nullptr, 16)); }

} // namespace

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// With the default config the budget's window is 7,776,000 frames / 300 a second = 25,920 s, a
// little over seven hours.
RunsApi::RunsApi(RedisStore& store, std::uint64_t sceneDigest, std::set<std::string> leaderboards, RunsConfig config)
    : queue_(store.pool()),
      budget_(store.pool(), "check", config.checkFramesPerSecond, config.checkBudgetFrames),
      sceneDigest_(sceneDigest),
      leaderboards_(std::move(leaderboards)),
      config_(config) {}

// The client must play with the seed and step given here, since checkFrames compares both with the
// posted replay.
void RunsApi::ticket(const std::string& player, http::Response& res) {
    const std::uint32_t seed = randomSeed();
    const std::string id = queue_.issueTicket(player, seed, nowMs(), config_.keepMs);
    res.json(201, {{"ticket", id},
                   {"seed", seed},
                   {"frameSeconds", config_.limits.frameSeconds},
                   {"player", player},
                   {"expiresInSeconds", config_.limits.ticketLifetimeMs / 1000}});
}

void RunsApi::post(const std::string& player, const http::Request& req, http::Response& res) {
    const json body = parseBody(req.body, kRunInflated);
    const auto board = body.find("leaderboard");
    if (board == body.end() || !board->is_string()) throw ApiError(400, "\"leaderboard\" must be a text");
    if (!leaderboards_.count(board->get<std::string>()))
        throw ApiError(404, "no leaderboard '" + board->get<std::string>() + "'");
    // Negative scores must not reach the queue: kFinish compares scores as decimal text, where a
    // minus sign would upset the order.
    const std::int64_t score = checkScore(body);
    if (score < 0) throw ApiError(400, "a score is never negative");
    const std::string text = checkReplayText(body);
    if (text.empty()) throw ApiError(422, "a run is posted with its replay");
    Replay replay;
    // A replay that cannot be parsed is the client's error, so it becomes a 422 with the parser's
    // message.
    try {
        replay = readReplay("replay", text);
    } catch (const DataError& e) {
        throw ApiError(422, e.what());
    }
    // The id comes from the client, so its form is checked before it becomes part of a Redis key.
    if (!isHexId(replay.ticket, 32)) throw ApiError(422, "the replay names no run ticket of this server");
    const std::optional<Ticket> t = queue_.ticket(replay.ticket);
    if (!t) throw ApiError(404, "no run ticket '" + replay.ticket + "'");
    // Taken once, so that the ticket's age, the run's length and the stored posting time all refer
    // to the same moment.
    const std::int64_t now = nowMs();
    checkTicket(replay, player, *t, now, config_.limits);
    // On a scene with another digest the same inputs need not lead to the same result, so
    // replaying them would prove nothing.
    if (replay.sceneDigest != sceneDigest_)
        throw ApiError(422, "the run was played on another scene (digest " + digestText(replay.sceneDigest) +
                                "; this server plays " + digestText(sceneDigest_) + ")");
    checkFrames(replay, *t, now, config_.limits);
    // Gold can be earned only up to the start of the run, so the ticket's time is passed and not
    // the present.
    checkStart(replay, queue_.verified(player), t->issuedMs, config_.pace);
    // What the check will cost a verifier is charged before it is queued, and given back when it is not.
    const double cost = static_cast<double>(checkCost(replay.frameCount()));
    // A run of 36,000 frames costs 37,200 with the scene's boot. Charging comes after the checks,
    // so a run they refuse uses no budget.
    if (const auto charged = budget_.charge(player, cost); !charged.allowed) {
        res.headers.emplace_back("Retry-After", std::to_string(charged.retryAfterSeconds));
        throw ApiError(429, "this player's runs wait for more checking than the server gives one player; try "
                            "again in " +
                                std::to_string(charged.retryAfterSeconds) + " s");
    }
    // The ticket is checked again inside the script, because another post may have used it since
    // it was read above.
    const EnqueueResult queued =
        queue_.enqueue(t->id, player, board->get<std::string>(), score, text, now, config_.maxQueue);
    // The same cost is returned for each answer but Queued, as no verifier will work on this post.
    if (queued != EnqueueResult::Queued) budget_.giveBack(player, cost);
    switch (queued) {
    case EnqueueResult::Queued: res.json(202, {{"run", t->id}, {"status", "pending"}}); return;
    case EnqueueResult::Used: throw ApiError(409, "the run's ticket was used already");
    case EnqueueResult::OtherPlayer: throw ApiError(403, "the run's ticket was issued to another player");
    case EnqueueResult::Missing: throw ApiError(404, "no run ticket '" + t->id + "'");
    case EnqueueResult::Full:
        res.headers.emplace_back("Retry-After", std::to_string(config_.retryAfterSeconds));
        throw ApiError(503, "the runs waiting for a check are too many; try again later");
    }
}

void RunsApi::status(const std::string& player, const std::string& run, http::Response& res) {
    // A malformed id skips Redis and ends in the same 404 as an unknown one.
    const std::optional<RunStatus> s = isHexId(run, 32) ? queue_.status(run) : std::nullopt;
    // Another player's run is as unknown as one that never was.
    if (!s || s->player != player) throw ApiError(404, "no run '" + run + "'");
    json out{{"run", run}, {"status", s->state}};
    // An open ticket has no score yet; it is stored when the run is queued, and until a verifier
    // has finished it is only the player's claim.
    if (s->state != "open") out["score"] = s->score;
    if (s->state == "kept") {
        out["rank"] = s->rank;
        out["best"] = s->best;
    }
    if (s->state == "refused") out["reason"] = s->reason;
    res.json(200, out);
}

} // namespace tw::server
