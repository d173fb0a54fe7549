// The game in a browser page: the canvas is the window, the page's animation frames drive the engine, the
// progress file lives in IndexedDB, and window.tumbleway (web/tumbleway.js) reaches the functions below.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "app/AllTypes.h"
#include "app/HeadlessLoop.h"
#include "app/Modules.h"
#include "app/ReplaySession.h"
#include "app/ScriptReader.h"
#include "app/ScriptRunner.h"
#include "app/WindowControls.h"
#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/data/SceneLoader.h"
#include "platform/render/FrameRenderer.h"
#include "platform/render/ScreenModule.h"
#include "platform/render/ScreenshotWriter.h"
#include "platform/replay/ReplayFile.h"
#include "platform/replay/ReplayPlayer.h"
#include "platform/replay/ReplayRecorder.h"
#include "platform/store/ProgressStore.h"
#include "platform/web/BrowserStorage.h"
#include "platform/web/SdlAudioOutput.h"

namespace tw {
namespace {

constexpr const char* kScene = "/content/scenes/main.json";
constexpr const char* kSettings = "/content/settings.json";
constexpr int kMeanFrames = 120;

struct Page {
    Log bootLog; // lines written before the engine exists
    std::unique_ptr<Engine> engine;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    ScreenModule* screen = nullptr;
    ReplayRecorder* recorder = nullptr;
    std::unique_ptr<WindowControls> controls;
    std::unique_ptr<HeadlessLoop> scriptLoop;
    std::unique_ptr<ScriptRunner> scriptRunner;
    std::ostringstream scriptOut;
    bool ready = false;
    bool held = false; // after a script: the picture stands still until resume()
    double last = 0;   // ms of the previous frame
    double spent[kMeanFrames] = {};
    int spentCount = 0, spentAt = 0;
    int cssWidth = 0, cssHeight = 0;
    std::string text; // what the last call below returned
};
Page page;

// ?seed=N in the address, else one from the clock as in the window (so each visit plays a run of its own).
std::uint32_t seedFromAddress() {
    // JavaScript inside: clang-format would break it.
    // clang-format off
    const double seed = EM_ASM_DOUBLE({
        var s = new URLSearchParams(location.search).get('seed');
        if (s === null) return (Date.now() ^ Math.floor(performance.now() * 1000)) >>> 0;
        if (!/^[0-9]+$/.test(s) || Number(s) > 4294967295) { console.warn('tumbleway: ?seed=' + s + ' is not a whole number; seed 1'); return 1; }
        return Number(s);
    });
    // clang-format on
    return static_cast<std::uint32_t>(seed);
}

// The canvas follows its box in the page (web/index.html keeps the box at 16:9).
void followCanvasSize() {
    double w = 0, h = 0;
    emscripten_get_element_css_size("#canvas", &w, &h);
    const int iw = static_cast<int>(w), ih = static_cast<int>(h);
    if (iw <= 0 || ih <= 0 || (iw == page.cssWidth && ih == page.cssHeight)) return;
    page.cssWidth = iw;
    page.cssHeight = ih;
    SDL_SetWindowSize(page.window, iw, ih);
}

void drawHeld() {
    followCanvasSize();
    page.screen->drawNow();
}

void tick() {
    Engine& engine = *page.engine;
    const double start = emscripten_get_now();
    SDL_Event e;
    int w = 0, h = 0;
    SDL_GetWindowSize(page.window, &w, &h);
    while (SDL_PollEvent(&e)) page.controls->handle(e, {static_cast<float>(w), static_cast<float>(h)});
    page.screen->setOnScreenControlsHidden(page.controls->onScreenControlsHidden());
    if (page.held) {
        drawHeld();
        page.last = start;
        return;
    }
    followCanvasSize();
    const double real = page.last > 0 ? (start - page.last) / 1000.0 : 1.0 / 60;
    page.last = start;
    engine.frame(real);
    page.controls->frameDone();
    if (auto* store = engine.findModule<ProgressStore>()) BrowserStorage::afterFrame(*store);
    page.spent[page.spentAt] = emscripten_get_now() - start;
    page.spentAt = (page.spentAt + 1) % kMeanFrames;
    if (page.spentCount < kMeanFrames) ++page.spentCount;
    page.ready = true;
}

void startGame() {
    EngineConfig config;
    config.seed = seedFromAddress();
    config.platform = "webgl";
    const std::string seed = std::to_string(config.seed);
    std::cerr << "Seed: " << seed << " (?seed=" << seed << " in the address plays this run again)\n";
    page.engine = std::make_unique<Engine>(config);
    Engine& engine = *page.engine;
    registerAllTypes(engine.registry());
    AppOptions options;
    options.headless = false;
    options.scenePath = kScene;
    options.settingsPath = kSettings;
    options.platform = config.platform;
    options.seed = config.seed;
    options.storePath = BrowserStorage::kStoreFile;
    installModules(engine, options);
    loadSceneFile(engine, kScene);

    if (auto* audio = engine.findModule<AudioSystem>())
        if (auto out = SdlAudioOutput::open(engine.log())) audio->setOutput(std::move(out));
    page.screen = &engine.addModule(std::make_unique<ScreenModule>(engine));
    page.screen->attach(page.renderer, defaultRenderOptions(engine, "/content/scenes"));
    page.controls = std::make_unique<WindowControls>(engine);
    // Last, so it sees the input every other module has read at the start of a frame.
    page.recorder = &ReplayRecorder::install(engine, config.seed, sceneDigest(readSceneFile(kScene)));

    page.scriptLoop = std::make_unique<HeadlessLoop>(engine, 60);
    page.scriptRunner = std::make_unique<ScriptRunner>(engine, *page.scriptLoop, page.scriptOut);
    auto writer = std::make_shared<ScreenshotWriter>(engine, defaultRenderOptions(engine, "/content/scenes"));
    page.scriptRunner->setScreenshotter([writer](const std::string& path) { writer->write(path); });
    emscripten_set_main_loop(tick, 0, 0);
}

} // namespace
} // namespace tw

using tw::page;

extern "C" {

EMSCRIPTEN_KEEPALIVE int tw_ready() { return page.ready ? 1 : 0; }

// Runs the script's lines on the running game (frames at the script's own frame time, not drawn); the
// picture then shows the end state and stands still until tw_resume(). Returns the output lines, and
// "error: line N: ..." as the last line for a line that could not be carried out.
EMSCRIPTEN_KEEPALIVE const char* tw_script(const char* text) {
    page.scriptOut.str("");
    page.scriptOut.clear();
    page.screen->setDrawing(false);
    try {
        page.scriptRunner->run(tw::ScriptReader::read(text));
    } catch (const std::exception& e) {
        page.scriptOut << "error: " << e.what() << "\n";
    }
    page.screen->setDrawing(true);
    if (auto* store = page.engine->findModule<tw::ProgressStore>()) tw::BrowserStorage::afterFrame(*store);
    page.held = true;
    tw::drawHeld();
    page.text = page.scriptOut.str();
    return page.text.c_str();
}

EMSCRIPTEN_KEEPALIVE void tw_resume() {
    page.held = false;
    page.last = 0;
}

EMSCRIPTEN_KEEPALIVE const char* tw_state_hash() {
    page.text = tw::digestText(tw::gameStateHash(*page.engine));
    return page.text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* tw_replay() {
    page.text = tw::writeReplay(page.recorder->replay());
    return page.text.c_str();
}

// Plays a replay file's text on a fresh engine beside the page's game (its seed and platform, a store in
// memory), as the desktop's --replay does, and returns its state hash, or "error: ..." for a replay that
// is malformed or was recorded on another scene. With `trace`, returns instead what --trace writes (and
// the state's text after frame `stateAt`).
const char* playReplay(const char* text, bool trace, std::int64_t stateAt) {
    try {
        tw::Replay replay = tw::readReplay("replay", text);
        if (replay.sceneDigest != tw::sceneDigest(tw::readSceneFile(tw::kScene)))
            throw std::runtime_error("the replay was recorded on another scene");
        tw::EngineConfig config;
        config.seed = replay.seed;
        config.platform = replay.platform;
        tw::Engine engine(config);
        tw::registerAllTypes(engine.registry());
        tw::AppOptions options;
        options.scenePath = tw::kScene;
        options.settingsPath = tw::kSettings;
        options.storePath = ":memory:";
        options.platform = config.platform;
        options.seed = config.seed;
        tw::installModules(engine, options);
        tw::loadSceneFile(engine, tw::kScene);
        auto& player = tw::ReplayPlayer::install(engine, std::move(replay));
        if (trace) {
            std::ostringstream out;
            player.run(nullptr, tw::traceTo(engine, out, stateAt));
            page.text = out.str();
        } else {
            player.run();
            page.text = tw::digestText(tw::gameStateHash(engine));
        }
    } catch (const std::exception& e) {
        page.text = std::string("error: ") + e.what();
    }
    return page.text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* tw_play_replay(const char* text) { return playReplay(text, false, 0); }
EMSCRIPTEN_KEEPALIVE const char* tw_trace_replay(const char* text, double stateAt) {
    return playReplay(text, true, static_cast<std::int64_t>(stateAt));
}

// The page goes out of sight (a hidden tab, the page closing, a phone turned upright): the run pauses as it
// does when the window loses focus, and the progress is written now.
EMSCRIPTEN_KEEPALIVE void tw_page_away() {
    if (!page.controls) return;
    page.controls->focusLost();
    if (auto* store = page.engine->findModule<tw::ProgressStore>()) tw::BrowserStorage::afterFrame(*store);
}

EMSCRIPTEN_KEEPALIVE double tw_frame_ms() {
    if (page.spentCount == 0) return 0;
    double sum = 0;
    for (int i = 0; i < page.spentCount; ++i) sum += page.spent[i];
    return sum / page.spentCount;
}
}

int main() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "tumbleway: cannot start the page's video: %s\n", SDL_GetError());
        return 1;
    }
    page.window = SDL_CreateWindow("Tumbleway", 0, 0, 1280, 720, SDL_WINDOW_ALLOW_HIGHDPI);
    page.renderer = page.window ? SDL_CreateRenderer(page.window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!page.renderer) {
        std::fprintf(stderr, "tumbleway: cannot draw on the page: %s\n", SDL_GetError());
        return 1;
    }
    tw::BrowserStorage::mount(page.bootLog, [] {
        try {
            tw::startGame();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tumbleway: %s\n", e.what());
        }
    });
    emscripten_exit_with_live_runtime();
    return 0;
}
