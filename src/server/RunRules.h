#pragma once
// What the server refuses of a run before a verifier plays it: every check here is cheap (the replay's
// header and frame times) and throws ApiError with a 4xx; nothing is stored for a refused run.
#include <cstdint>
#include <string>

#include "platform/replay/ReplayFile.h"

namespace tw::server {

// A run ticket as the server issued it.
struct Ticket {
    std::string id;
    std::string player;
    std::uint32_t seed = 0;
    std::int64_t issuedMs = 0; // unix milliseconds
    std::string state;         // "open", then "pending", "kept" or "refused"
};

// What the server keeps of a player's progress from verified runs only.
struct VerifiedState {
    std::int32_t gold = 0;
    std::int64_t goldAtMs = 0; // when the run that ended with this gold got its ticket (or the sign-up)
    std::int32_t round = 0;    // the night landscapes opened
    std::int32_t round2 = 0;   // the desert landscape opened
};

// The longest run taken: twelve hours at the run's step (docs/decisions.md). Its check stays within the
// verifier's CPU limit, and no run is longer in game time than the real time since its ticket anyway.
constexpr std::int64_t kMaxRunFrames = 12LL * 3600 * 60;

// A run's check as the player's check budget counts it: its frames and the scene's boot, which costs a
// verifier about what 1,200 frames do (docs/decisions.md).
constexpr std::int64_t kCheckBootFrames = 1200;
constexpr std::int64_t checkCost(std::int64_t frames) { return frames + kCheckBootFrames; }

struct RunLimits {
    double frameSeconds = 0; // every frame of a run lasts exactly this (the ticket says so)
    std::int64_t maxFrames = kMaxRunFrames;
    std::int64_t ticketLifetimeMs = 86400000; // a ticket not posted within a day is refused
    double clockSlack = 0.02;                 // the run's game time may pass the real time by 2 % ...
    double clockSlackSeconds = 2;             // ... and 2 s (the network's two trips)
};

// How fast gold can come in honest play, for the gold a run may start with (see docs/decisions.md).
struct GoldPace {
    double perSecond = 0.2;         // rings and time score: about 0.11 gold a second at best
    std::int32_t oneOff = 900;      // rating 300, sharing 500, two unlock bonuses of 50
    std::int32_t nightPrice = 1000; // what opening a landscape costs
    std::int32_t desertPrice = 2000;
};

// The ticket belongs to `player`, is open and not expired, and the replay names it and its player.
void checkTicket(const Replay& replay, const std::string& player, const Ticket& ticket, std::int64_t nowMs,
                 const RunLimits& limits);
// The seed is the ticket's, every frame lasts the ticket's step, and the run is no longer in game time than
// the real time since its ticket.
void checkFrames(const Replay& replay, const Ticket& ticket, std::int64_t nowMs, const RunLimits& limits);
// The store values the run starts from are ones this player's verified runs can have led to: no landscape
// opened without the gold that opens it, no more gold than verified runs and the clock allow.
void checkStart(const Replay& replay, const VerifiedState& kept, std::int64_t ticketMs, const GoldPace& pace);

// A start value of the replay, or `fallback` when it has none (or a text).
std::int32_t startInt(const Replay& replay, std::string_view key, std::int32_t fallback = 0);

} // namespace tw::server
