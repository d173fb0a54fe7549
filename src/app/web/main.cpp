// The game in a browser page (platform/web/PageLoop): the boot, the script driver and the replays, which
// window.tumbleway (web/tumbleway.js) reaches through the functions below.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/BootGame.h"
#include "app/HeadlessLoop.h"
#include "app/ReplaySession.h"
#include "app/ScriptReader.h"
#include "app/ScriptRunner.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/SceneLoader.h"
#include "platform/render/ScreenshotWriter.h"
#include "platform/replay/ReplayFile.h"
#include "platform/replay/ReplayPlayer.h"
#include "platform/replay/ReplayRecorder.h"
#include "platform/services/LocalServices.h"
#include "platform/services/OnlineRuns.h"
#include "platform/services/ServiceUrl.h"
#include "platform/store/ProgressStore.h"
#include "platform/ui/ServiceOverlay.h"
#include "platform/web/BrowserStorage.h"
#include "platform/web/PageLoop.h"

namespace tw {
namespace {

constexpr const char* kScene = "/content/scenes/main.json";
constexpr const char* kSettings = "/content/settings.json";
constexpr const char* kOnlineSettings = "/content/settings-online.json";
constexpr double kTicketWaitMs = 1000; // as the desktop's first run waits for its ticket

struct Page {
    Log bootLog; // lines written before the engine exists
    std::unique_ptr<Engine> engine;
    PageLoop loop; // after the engine: its controls go first
    ReplayRecorder* recorder = nullptr;
    std::unique_ptr<HeadlessLoop> scriptLoop;
    std::unique_ptr<ScriptRunner> scriptRunner;
    std::ostringstream scriptOut;
    std::string text;                         // what the last call below returned
    std::optional<std::uint64_t> sceneDigest; // read when a replay first needs it
    std::unique_ptr<SceneDocument> scene;     // between the start's steps that read and build it
};
Page page;

// The digest replays carry of the scene: only the test interface's replays need it, so the start does not
// read and write out the whole scene a second time for it.
std::uint64_t pageSceneDigest() {
    if (!page.sceneDigest) page.sceneDigest = sceneDigest(readSceneFile(kScene));
    return *page.sceneDigest;
}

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

// The game-services server the page was deployed with, `<meta name="tumbleway-online" content="http://HOST:PORT">`
// in its head: the settings the game starts with then name it, with the token kept in the page's store folder
// (IndexedDB), read by every tab of the page. Without it (or with an address out of shape, said once in the
// console) the page plays with the local provider.
std::string gameSettings() {
    // JavaScript inside: clang-format would break it.
    // clang-format off
    const int length = EM_ASM_INT({
        var m = document.querySelector('meta[name="tumbleway-online"]');
        return m && m.content ? Math.min(lengthBytesUTF8(m.content), 4096) : 0;
    });
    if (length == 0) return kSettings;
    std::string url(static_cast<std::size_t>(length) + 1, '\0');
    EM_ASM({ stringToUTF8(document.querySelector('meta[name="tumbleway-online"]').content, $0, $1); },
           url.data(), length + 1);
    // clang-format on
    url.resize(std::strlen(url.c_str()));
    std::string problem;
    if (!ServiceUrl::parse(url, problem)) {
        std::cerr << "tumbleway: the page's game-services address " << problem << "; the game plays offline\n";
        return kSettings;
    }
    std::ifstream in(kSettings);
    nlohmann::json settings = nlohmann::json::parse(in);
    settings["online"] = {{"url", url}, {"tokenFile", onlineTokenPath(BrowserStorage::kStoreFile, url)}};
    std::ofstream(kOnlineSettings) << settings.dump();
    return kOnlineSettings;
}

// The page's game files, and a store as `storePath` says.
GameSetup pageSetup(std::string storePath) {
    return {.scenePath = kScene, .settingsPath = kSettings, .storePath = std::move(storePath), .platform = "webgl"};
}

// The start runs as steps, each a task of its own in the browser's event loop (emscripten_async_call):
// between them the page paints and takes input, and no one task blocks it for the whole start.
void startStep(void (*step)()) {
    emscripten_async_call(
        [](void* arg) {
            try {
                reinterpret_cast<void (*)()>(arg)();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "tumbleway: %s\n", e.what());
            }
        },
        reinterpret_cast<void*>(step), 0);
}

void readPageScene();
void buildPageScene();
void waitForTicket();
void startLoop();

void startGame() {
    GameSetup setup = pageSetup(BrowserStorage::kStoreFile);
    setup.headless = false;
    setup.seed = seedFromAddress();
    setup.loadScene = false; // the next step
    setup.settingsPath = gameSettings();
    const std::string seed = std::to_string(setup.seed);
    std::cerr << "Seed: " << seed << " (?seed=" << seed << " in the address plays this run again)\n";
    page.engine = bootGame(setup);
    startStep(readPageScene);
}

// Read, then built: each about a tenth of a second on a phone, so two tasks.
void readPageScene() {
    page.scene = std::make_unique<SceneDocument>(readSceneFile(kScene));
    startStep(buildPageScene);
}

void buildPageScene() {
    // Online, every run posted carries the scene's digest: taken from the document read already.
    if (page.engine->findModule<OnlineRuns>()) page.sceneDigest = sceneDigest(*page.scene);
    loadSceneDocument(*page.engine, std::move(*page.scene));
    page.scene.reset();
    startStep(waitForTicket);
}

// Online, the first run is played with the ticket asked for at the start when one comes within
// kTicketWaitMs: the page's tasks go on meanwhile.
void waitForTicket() {
    static const double since = emscripten_get_now();
    const auto* runs = page.engine->findModule<OnlineRuns>();
    if (runs && runs->askingTicket() && emscripten_get_now() - since < kTicketWaitMs) {
        emscripten_async_call([](void*) { waitForTicket(); }, nullptr, 20);
        return;
    }
    startStep(startLoop);
}

void startLoop() {
    Engine& engine = *page.engine;
    page.loop.attach(engine);
    // Last, so it sees the input every other module has read at the start of a frame. The scene's digest
    // goes into the replay when one is written (tw_replay).
    page.recorder = &ReplayRecorder::install(engine, 0);
    // The run begins from the store the page read in: a returning player's replay plays from it elsewhere.
    page.recorder->setStart(startValues(engine.module<ProgressStore>()));
    if (engine.findModule<OnlineRuns>()) {
        // The server checks the scene a run was played on.
        page.recorder->setSceneDigest(pageSceneDigest());
        attachOnlineRuns(engine, *page.recorder);
    }

    page.scriptLoop = std::make_unique<HeadlessLoop>(engine, 60);
    page.scriptRunner = std::make_unique<ScriptRunner>(engine, *page.scriptLoop, page.scriptOut);
    auto writer = std::make_shared<ScreenshotWriter>(engine, defaultRenderOptions(engine, "/content/scenes"));
    page.scriptRunner->setScreenshotter([writer](const std::string& path) { writer->write(path); });
    page.loop.run();
}

} // namespace
} // namespace tw

using tw::page;

extern "C" {

EMSCRIPTEN_KEEPALIVE int tw_ready() { return page.loop.ready() ? 1 : 0; }

// Runs the script's lines on the running game (frames at the script's own frame time, not drawn); the
// picture then shows the end state and stands still until tw_resume(). Returns the output lines, and
// "error: line N: ..." as the last line for a line that could not be carried out.
EMSCRIPTEN_KEEPALIVE const char* tw_script(const char* text) {
    page.scriptOut.str("");
    page.scriptOut.clear();
    page.loop.hold([text] {
        try {
            page.scriptRunner->run(tw::ScriptReader::read(text));
        } catch (const std::exception& e) {
            page.scriptOut << "error: " << e.what() << "\n";
        }
    });
    page.text = page.scriptOut.str();
    return page.text.c_str();
}

EMSCRIPTEN_KEEPALIVE void tw_resume() { page.loop.resume(); }

EMSCRIPTEN_KEEPALIVE const char* tw_state_hash() {
    page.text = tw::digestText(tw::gameStateHash(*page.engine));
    return page.text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* tw_replay() {
    tw::Replay replay = page.recorder->replay();
    replay.sceneDigest = tw::pageSceneDigest();
    page.text = tw::writeReplay(replay);
    return page.text.c_str();
}

// Plays a replay file's text on a fresh engine beside the page's game (its seed and platform, a store in
// memory), as the desktop's --replay does, and returns its state hash, or "error: ..." for a replay that
// is malformed or was recorded on another scene. With `trace`, returns instead what --trace writes (and
// the state's text after frame `stateAt`).
const char* playReplay(const char* text, bool trace, std::int64_t stateAt) {
    try {
        tw::Replay replay = tw::readReplay("replay", text);
        if (replay.sceneDigest != tw::pageSceneDigest())
            throw std::runtime_error("the replay was recorded on another scene");
        const auto game = tw::bootGame(tw::pageSetup(":memory:").replaying(replay));
        tw::Engine& engine = *game;
        tw::applyStartValues(engine.module<tw::ProgressStore>(), replay.start);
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
// does when the window loses focus, and the progress is written now, with the online run as far as it went
// (sent at the next visit if the tab is closed before the run ends).
EMSCRIPTEN_KEEPALIVE void tw_page_away() {
    if (page.engine)
        if (auto* runs = page.engine->findModule<tw::OnlineRuns>()) runs->keepForLater();
    page.loop.away();
}

// The game-services screen on show: its title and its lines, one a line ("" when none is open).
EMSCRIPTEN_KEEPALIVE const char* tw_overlay() {
    page.text.clear();
    if (const auto* overlay = page.engine ? page.engine->findModule<tw::ServiceOverlay>() : nullptr;
        overlay && overlay->open()) {
        page.text = overlay->screen().title + "\n";
        for (const auto& line : overlay->screen().lines) page.text += line + "\n";
    }
    return page.text.c_str();
}

// What the page tells the player about the store across the top of the game ("" when nothing).
EMSCRIPTEN_KEEPALIVE const char* tw_store_notice() {
    const auto* store = page.engine ? page.engine->findModule<tw::ProgressStore>() : nullptr;
    page.text = store ? store->notice() : std::string();
    return page.text.c_str();
}

// The player's first touch, click or key: the sound device opens (browsers let it play from then on).
EMSCRIPTEN_KEEPALIVE void tw_start_sound() { page.loop.startSound(); }

EMSCRIPTEN_KEEPALIVE double tw_frame_ms() { return page.loop.meanFrameMs(); }
}

int main() {
    if (!page.loop.open()) return 1;
    tw::BrowserStorage::mount(page.bootLog, [] { tw::startStep(tw::startGame); });
    emscripten_exit_with_live_runtime();
    return 0;
}
