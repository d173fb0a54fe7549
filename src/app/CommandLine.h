#pragma once
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "app/Modules.h"
#include "app/ReplaySession.h"

namespace tw {

// Everything the command line asks for.
struct LaunchOptions {
    AppOptions app;
    bool headlessAsked = false;         // --headless (the window does not exist yet: runs headless anyway)
    std::string scriptPath;             // --script; "-" reads stdin
    std::optional<std::int64_t> frames; // --frames N
    double fps = 60;                    // --fps F
    std::string screenshotPath;         // --screenshot PATH
    ReplayOptions replay;               // --record, --replay, --state-hash, --autopilot
};

// The outcome of parsing: either options to run with, or an exit code (after --help, --version or a bad
// argument, whose message has been written).
struct CommandLineResult {
    std::optional<int> exitCode;
    LaunchOptions options;
};

// Parses argv with CLI11. Help and version go to `out`, errors to `err` (exit code 2).
CommandLineResult parseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

} // namespace tw
