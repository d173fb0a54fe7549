/*
 * Reads the command line into LaunchOptions with CLI11 and chooses the random seed. Options are
 * bound straight to the fields of the result, so one that is not given keeps its default. An exit
 * code in the result tells the caller to end there. launchSeed comes later, once it is settled
 * whether a window opens.
 */
#include "app/desktop/CommandLine.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <ostream>

#include "app/ScriptReader.h"
#include "platform/core/Engine.h"

namespace tw {

// A given seed wins, even 0, because seedGiven decides and not the value. Otherwise headless runs
// get 1 and so repeat, and a window folds the clock: 0x0000000500000003 gives 3 ^ 5 = 6.
std::uint32_t launchSeed(const LaunchOptions& options, bool windowed, std::uint64_t clockTicks) {
    if (options.seedGiven || !windowed) return options.seedGiven ? options.game.seed : 1;
    // Both halves of the clock count: the low bits change every launch, the high ones every few seconds.
    return static_cast<std::uint32_t>(clockTicks ^ (clockTicks >> 32));
}

std::uint64_t clockTicks() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

CommandLineResult parseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CommandLineResult result;
    LaunchOptions& o = result.options;

    CLI::App app{"Tumbleway: an endless runner over four landscapes.", "tumbleway"};
    app.set_version_flag("--version", std::string("tumbleway ") + TW_VERSION);
    app.add_flag("--headless", o.headlessAsked, "Run without a window or sound device, at a fixed frame time");
    app.add_flag("--verbose", o.verbose, "In a window, print every log line, not only warnings and errors");
    app.add_option("--scene", o.game.scenePath, "Scene file (default content/scenes/main.json)");
    app.add_option("--settings", o.game.settingsPath, "Settings file (default content/settings.json)");
    app.add_option("--store", o.game.storePath, "Progress store file (default $XDG_DATA_HOME/tumbleway/progress.db)");
    auto* script = app.add_option("--script", o.scriptPath, "Drive the game with a script file; - reads stdin");
    // A function instead of a plain binding, so o.frames stays empty unless the option is given;
    // that keeps `--frames 0` apart from no option at all.
    auto* frames = app.add_option_function<std::int64_t>(
                          "--frames", [&o](std::int64_t n) { o.frames = n; }, "Run N frames, then exit")
                       ->check(CLI::Range(std::int64_t{0}, ScriptReader::kMaxFrames));
    app.add_option("--fps", o.fps, "Frames per second of the fixed frame time (default 60)")
        ->check(CLI::Validator(
            [](std::string& s) {
                double v = 0;
                try {
                    std::size_t used = 0;
                    // std::stod stops at the first character it cannot use: "60fps" yields 60 with
                    // used = 2 of 5, and the comparison refuses it.
                    v = std::stod(s, &used);
                    if (used != s.size()) return std::string("not a number: ") + s;
                } catch (const std::exception&) {
                    return std::string("not a number: ") + s;
                }
                // std::stod also accepts "nan" and "inf"; the first fails v > 0, the second
                // isfinite. An empty string tells CLI11 the value is valid.
                return v > 0 && std::isfinite(v) ? std::string() : "must be a number above 0: " + s;
            },
            "F>0"));
    auto* seed = app.add_option("--seed", o.game.seed,
                                "Seed of the random source (default: 1 headless, from the clock in the window)");
    app.add_option("--screenshot", o.screenshotPath, "Write the last frame as PNG");
    app.add_option("--platform", o.game.platform, "Platform the game believes it runs on (default standalone)")
        ->check(CLI::IsMember(std::vector<std::string>(kPlatformNames.begin(), kPlatformNames.end())));
    frames->excludes(script);
    addReplayOptions(app, o.replay);
    // get_option throws for an unknown name, so this has to follow addReplayOptions.
    app.get_option("--replay")->excludes(script)->excludes(frames);

    try {
        app.parse(argc, argv);
        o.seedGiven = seed->count() > 0;
    } catch (const CLI::ParseError& e) {
        // Help and version requests also arrive as ParseError; exit prints them to `out` and
        // returns 0. CLI11's various error codes all become 2, the program's code for bad input.
        const int code = app.exit(e, out, err);
        result.exitCode = code == 0 ? 0 : 2;
    }
    return result;
}

} // namespace tw
