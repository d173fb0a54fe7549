/*
 * Takes a launch from argv to an exit code. runApplication parses the options and turns exceptions
 * into codes, while run reads the script, builds the engine, loads the scene and then picks one
 * way to drive frames: a window, a replay, a script, a frame count or the wall clock.
 * ReplaySession is called around these steps in a fixed order: configure before the engine exists,
 * attach after the scene is loaded, finish once the frames are done. Bad input ends in 2, other
 * failures caught here in 1.
 */
#include "app/App.h"

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "app/AllTypes.h"
#include "app/CommandLine.h"
#include "app/ContentPaths.h"
#include "app/HeadlessLoop.h"
#include "app/Modules.h"
#include "app/ReplaySession.h"
#include "app/ScriptReader.h"
#include "app/ScriptRunner.h"
#include "app/WindowApp.h"
#include "platform/core/Engine.h"
#include "platform/core/Errors.h"
#include "platform/data/SceneLoader.h"
#include "platform/store/ProgressStore.h"

namespace tw {

namespace {

std::atomic<bool> interrupted{false};

// Storing the flag is all the handler does; runPaced tests it before each frame and returns
// normally.
extern "C" void onInterrupt(int) { interrupted.store(true); }

// The script's text; "-" is stdin, read to its end before the first frame.
std::string readScript(const std::string& path) {
    if (path == "-") return std::string(std::istreambuf_iterator<char>(std::cin), {});
    // With the error code, a path that does not exist gives false here instead of throwing, and
    // the failed open below reports it.
    std::error_code ec;
    // A folder opens as a stream that reads nothing; it must not pass for an empty script.
    if (std::filesystem::is_directory(path, ec)) throw DataError("script: '" + path + "' is a folder, not a script");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DataError("script: cannot open '" + path + "'");
    std::stringstream text;
    text << in.rdbuf();
    if (in.bad()) throw DataError("script: cannot read '" + path + "'");
    return text.str();
}

void flushStore(Engine& engine) {
    // Headless commits are paced, so the last changes may still be waiting when the frames end.
    if (auto* store = engine.findModule<ProgressStore>()) store->flush();
}

// Bad input of every kind is refused before the first frame.
int run(LaunchOptions& o) {
    std::vector<ScriptLine> script;
    if (!o.scriptPath.empty()) script = ScriptReader::read(readScript(o.scriptPath));
    if (o.app.scenePath.empty()) o.app.scenePath = findContentFile("content/scenes/main.json");
    if (o.app.settingsPath.empty()) o.app.settingsPath = findContentFile("content/settings.json");

    ReplaySession session(o.replay);
    // A replay plays headless.
    const bool windowed = !session.drivesFrames() && wantsWindow(o);
    o.app.headless = !windowed;
    o.app.seed = launchSeed(o, windowed, clockTicks());
    EngineConfig config;
    config.seed = o.app.seed;
    config.platform = o.app.platform;
    // Comes after the options' seed and platform are set, so a replay's own values win, and before
    // the engine is built from them.
    session.configure(config);
    Engine engine(config);
    registerAllTypes(engine.registry());
    installModules(engine, o.app);
    loadSceneFile(engine, o.app.scenePath);
    session.attach(engine, o.app.scenePath);

    if (windowed) {
        const int code = runWindowed(engine, o, interrupted);
        flushStore(engine);
        // A window that ended with an error code still has its progress flushed, but no recording
        // or state hash is produced.
        if (code == 0) session.finish(engine, std::cout);
        return code;
    }
    HeadlessLoop loop(engine, o.fps);
    const auto screenshot = makeScreenshotter(engine, o);

    if (session.drivesFrames()) {
        session.play();
    } else if (!o.scriptPath.empty()) {
        ScriptRunner runner(engine, loop, std::cout);
        runner.setScreenshotter(screenshot);
        try {
            runner.run(script);
        } catch (const ScriptError& e) {
            // What the script did before the failing line is kept in the store. Standard output is
            // flushed next, so the runner's lines come out ahead of the error.
            flushStore(engine);
            std::cout.flush();
            std::cerr << e.what() << std::endl;
            return 2;
        }
    } else if (o.frames || !o.screenshotPath.empty()) {
        // A screenshot asked for without a frame count gets one frame to show; an explicit count
        // of 0 is kept and runs none.
        loop.runFrames(o.frames.value_or(1));
    } else {
        // Without the handlers an interrupt would end the process at once and skip the flush and
        // finish below.
        std::signal(SIGINT, onInterrupt);
        std::signal(SIGTERM, onInterrupt);
        loop.runPaced(interrupted);
    }
    // Progress goes first: finish throws when the recording cannot be written, and the store is
    // already flushed by then.
    flushStore(engine);
    session.finish(engine, std::cout);
    if (!o.screenshotPath.empty()) {
        try {
            screenshot(o.screenshotPath);
        } catch (const std::runtime_error& e) {
            std::cerr << e.what() << std::endl;
            return 2;
        }
    }
    return 0;
}

} // namespace

int runApplication(int argc, const char* const* argv) {
    CommandLineResult parsed = parseCommandLine(argc, argv, std::cout, std::cerr);
    // Tests whether a code is present, not its value, so the 0 of a help request also ends the
    // launch here.
    if (parsed.exitCode) return *parsed.exitCode;
    try {
        return run(parsed.options);
    } catch (const DataError& e) {
        // Scene, settings and script files: the message names the file, the place and the problem.
        std::cerr << e.what() << std::endl;
        return 2;
    } catch (const ScriptError& e) {
        std::cerr << e.what() << std::endl;
        return 2;
    } catch (const SceneMismatch& e) {
        std::cerr << e.what() << std::endl;
        // The general handler stays last: placed earlier, it would take the exceptions derived
        // from it and turn their 2 into 1.
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "tumbleway: error: " << e.what() << std::endl;
        return 1;
    }
}

} // namespace tw
