#include "app/desktop/App.h"

#include <atomic>
#include <csignal>
#include <iostream>
#include <unistd.h>

#include "app/BootGame.h"
#include "app/ContentPaths.h"
#include "app/HeadlessLoop.h"
#include "app/ReplaySession.h"
#include "app/ScriptReader.h"
#include "app/ScriptRunner.h"
#include "app/desktop/CommandLine.h"
#include "app/desktop/LaunchPaths.h"
#include "app/desktop/WindowApp.h"
#include "platform/core/Engine.h"
#include "platform/core/Errors.h"
#include "platform/core/OutputFile.h"
#include "platform/data/WholeFile.h"
#include "platform/store/ProgressStore.h"

namespace tw {

namespace {

std::atomic<bool> interrupted{false};
std::atomic<int> interruptSignal{0};

extern "C" void onInterrupt(int signal) {
    interruptSignal.store(signal);
    interrupted.store(true);
}

// The script's text; "-" is stdin, read to its end before the first frame.
std::string readScript(const std::string& path) {
    if (path == "-") return readWholeDescriptor("script", STDIN_FILENO);
    return readWholeFile("script", path);
}

// The exit commit; false when the store's changes could not be written (the store said so in one line).
bool flushStore(Engine& engine) {
    auto* store = engine.findModule<ProgressStore>();
    return !store || store->flush();
}

// The exit code of a run that got this far: a lost exit commit is a failure; a run cut short by SIGTERM or
// SIGINT, which committed like a window close, still says it was stopped (128 + the signal).
int finalCode(Engine& engine, int code) {
    if (!flushStore(engine)) return 1;
    if (code == 0 && interrupted.load()) return 128 + interruptSignal.load();
    return code;
}

// Bad input of every kind is refused before the first frame.
int run(LaunchOptions& o) {
    std::vector<ScriptLine> script;
    if (!o.scriptPath.empty()) script = ScriptReader::read(readScript(o.scriptPath));
    if (o.game.scenePath.empty()) o.game.scenePath = findContentFile("content/scenes/main.json");
    if (o.game.settingsPath.empty()) o.game.settingsPath = findContentFile("content/settings.json");
    checkLaunchPaths(o);

    ReplaySession session(o.replay);
    // A replay plays headless.
    const bool windowed = !session.drivesFrames() && wantsWindow(o);
    o.game.headless = !windowed;
    o.game.seed = launchSeed(o, windowed, clockTicks());
    session.configure(o.game);
    // Headless runs print every line for the scripts that read them; a window keeps its terminal to the
    // problems unless asked. The log keeps every line either way.
    o.game.echoProblemsOnly = windowed && !o.verbose;
    // Made before the scene is read: with --screenshot, the picture's font is looked for meanwhile.
    std::function<void(const std::string&)> screenshot;
    if (!windowed) o.game.beforeScene = [&](Engine& e) { screenshot = makeScreenshotter(e, o); };
    const std::unique_ptr<Engine> game = bootGame(o.game);
    Engine& engine = *game;
    session.attach(engine, o.game.scenePath);

    if (windowed) {
        const int code = runWindowed(engine, o, interrupted);
        if (!flushStore(engine)) return 1;
        if (code == 0) session.finish(engine, std::cout);
        return code;
    }
    HeadlessLoop loop(engine, o.fps);
    loop.setStop(&interrupted);

    try {
        if (session.drivesFrames()) {
            session.play(&interrupted);
        } else if (!o.scriptPath.empty()) {
            ScriptRunner runner(engine, loop, std::cout);
            runner.setScreenshotter(screenshot);
            try {
                runner.run(script);
            } catch (const InputError&) {
                // What the script did before the refused line is kept.
                flushStore(engine);
                std::cout.flush();
                throw;
            }
        } else if (o.frames || !o.screenshotPath.empty()) {
            loop.runFrames(o.frames.value_or(1));
        } else {
            loop.runPaced(interrupted);
        }
        if (!flushStore(engine)) return 1;
        session.finish(engine, std::cout);
        if (!o.screenshotPath.empty() && !interrupted.load()) screenshot(o.screenshotPath);
    } catch (const OutputError& e) {
        // A screenshot or recording that could not be written: nothing half-written is left behind.
        std::cout.flush();
        std::cerr << e.what() << std::endl;
        flushStore(engine);
        return 1;
    }
    return finalCode(engine, 0);
}

} // namespace

int runApplication(int argc, const char* const* argv) {
    CommandLineResult parsed = parseCommandLine(argc, argv, std::cout, std::cerr);
    if (parsed.exitCode) return *parsed.exitCode;
    // From the start: headless runs of every kind stop between two frames on SIGTERM or SIGINT and commit as
    // they end (a window has SDL turn them into a close).
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    try {
        return run(parsed.options);
    } catch (const InputError& e) {
        // Scene, settings, script and replay files: the message names the file, the place and the problem.
        std::cerr << e.what() << std::endl;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "tumbleway: error: " << e.what() << std::endl;
        return 1;
    }
}

} // namespace tw
