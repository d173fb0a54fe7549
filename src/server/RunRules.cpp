/*
 * Decides from a replay's header and frame times whether a posted run is plausible, without
 * playing it. The three checks are pure functions of their arguments: they return quietly or throw
 * ApiError at the first rule broken. RunsApi calls them in the order ticket, frames, start, the
 * last one with the player's verified state fetched from Redis.
 */
#include "server/RunRules.h"

#include <cstdio>

#include "game/controller/StoreKeys.h"
#include "server/Requests.h"

namespace tw::server {

namespace {

std::string seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", s);
    return buf;
}

} // namespace

// An entry with the right key but a text value is passed over, so it counts as missing.
std::int32_t startInt(const Replay& replay, std::string_view key, std::int32_t fallback) {
    for (const auto& v : replay.start)
        if (v.key == key)
            if (const auto* n = std::get_if<std::int32_t>(&v.value)) return *n;
    return fallback;
}

void checkTicket(const Replay& replay, const std::string& player, const Ticket& ticket, std::int64_t nowMs,
                 const RunLimits& limits) {
    if (replay.player != player) throw ApiError(403, "the run was played by another player");
    if (ticket.player != player) throw ApiError(403, "the run's ticket was issued to another player");
    if (ticket.state != "open") throw ApiError(409, "the run's ticket was used already");
    // A ticket exactly as old as the lifetime still passes.
    if (nowMs - ticket.issuedMs > limits.ticketLifetimeMs) throw ApiError(410, "the run's ticket has expired");
}

void checkFrames(const Replay& replay, const Ticket& ticket, std::int64_t nowMs, const RunLimits& limits) {
    if (replay.seed != ticket.seed)
        throw ApiError(422, "the run was played with seed " + std::to_string(replay.seed) + ", its ticket's is " +
                                std::to_string(ticket.seed));
    const std::int64_t frames = replay.frameCount();
    if (frames > limits.maxFrames)
        throw ApiError(422, "the run is longer than " + std::to_string(limits.maxFrames) + " frames");
    // Number of the frame a record starts at, counted from 1 for the message. A record stands for
    // 1 + repeat frames: if the first has repeat 9 it covers frames 1 to 10, and the next starts
    // at 11.
    std::int64_t at = 1;
    for (const auto& f : replay.frames) {
        // Compared exactly, without tolerance: a replay has to carry the very step the ticket gave
        // out.
        if (f.seconds != limits.frameSeconds)
            throw ApiError(422, "frame " + std::to_string(at) + " lasts " + seconds(f.seconds) +
                                    " s; every frame of a run lasts " + seconds(limits.frameSeconds) + " s");
        at += 1 + f.repeat;
    }
    const double played = static_cast<double>(frames) * limits.frameSeconds;
    const double real = static_cast<double>(nowMs - ticket.issuedMs) / 1000.0;
    // With the default slack, a ticket issued 100 s ago allows 100 * 1.02 + 2 = 104 s of game
    // time.
    if (played > real * (1 + limits.clockSlack) + limits.clockSlackSeconds)
        throw ApiError(422, "the run lasts " + seconds(played) + " s of game time, but only " + seconds(real) +
                                " s passed since its ticket");
}

void checkStart(const Replay& replay, const VerifiedState& kept, std::int64_t ticketMs, const GoldPace& pace) {
    const std::int32_t gold = startInt(replay, keys::gold);
    const std::int32_t round = startInt(replay, keys::Round);
    const std::int32_t round2 = startInt(replay, keys::Round2);
    if (gold < 0 || round < 0 || round > 1 || round2 < 0 || round2 > 1)
        throw ApiError(422, "the run starts from store values no game can have");
    // Gold the player may have had: what a verified run ended with, and what can be earned since.
    const double since = static_cast<double>(std::max<std::int64_t>(0, ticketMs - kept.goldAtMs)) / 1000.0;
    // Example with the default pace: 500 gold kept and a ticket 1000 s later give 500 + 200 + 900
    // = 1600. A ticket older than the kept gold adds no time, as the difference is cut off at 0.
    const double ceiling = kept.gold + since * pace.perSecond + pace.oneOff;
    // A landscape no verified run opened must have been bought with gold on top of what is left.
    double needed = gold;
    std::string opened;
    // Only a landscape that is newly open costs anything. Under the ceiling of 1600, starting with
    // 700 gold and the night landscapes just opened needs 1700 and is refused; had a verified run
    // opened them before, 700 would pass.
    if (round == 1 && kept.round != 1) {
        needed += pace.nightPrice;
        opened = "the night landscapes";
    }
    if (round2 == 1 && kept.round2 != 1) {
        needed += pace.desertPrice;
        opened += std::string(opened.empty() ? "" : " and ") + "the desert landscape";
    }
    // Reaching the ceiling exactly is allowed.
    if (needed <= ceiling) return;
    if (!opened.empty())
        throw ApiError(422, "the run starts with " + opened + " opened and " + std::to_string(gold) +
                                " gold, which this player's verified runs cannot have paid for");
    throw ApiError(422, "the run starts with " + std::to_string(gold) +
                            " gold, more than this player's verified runs can have earned");
}

} // namespace tw::server
