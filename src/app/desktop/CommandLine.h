#pragma once
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "app/BootGame.h"
#include "app/ReplaySession.h"

namespace tw {

// Everything the command line asks for.
struct LaunchOptions {
    GameSetup game;                     // the launch's game: the seed and platform are decided in run()
    bool headlessAsked = false;         // --headless (the window does not exist yet: runs headless anyway)
    std::string scriptPath;             // --script; "-" reads stdin
    std::optional<std::int64_t> frames; // --frames N
    double fps = 60;                    // --fps F
    std::string screenshotPath;         // --screenshot PATH
    ReplayOptions replay;               // --record, --replay, --state-hash, --autopilot
    bool seedGiven = false;             // --seed was on the command line (its value is game.seed)
    bool verbose = false;               // --verbose: a window's terminal shows every log line, not only problems
};

// The outcome of parsing: either options to run with, or an exit code (after --help, --version or a bad
// argument, whose message has been written).
struct CommandLineResult {
    std::optional<int> exitCode;
    LaunchOptions options;
};

// The seed a launch plays with: the one given with --seed, else 1 headless (so runs repeat) or, in the
// window, one made from `clockTicks` (so each launch plays a run of its own).
std::uint32_t launchSeed(const LaunchOptions& options, bool windowed, std::uint64_t clockTicks);
// The system clock now, in nanoseconds since the epoch.
std::uint64_t clockTicks();

// Parses argv with CLI11. Help and version go to `out`, errors to `err` (exit code 2).
CommandLineResult parseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

} // namespace tw
