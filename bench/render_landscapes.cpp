// Software renderer frame time at 1280 × 720 for each landscape (goal: under 8 ms), and the headless
// simulation of the same runs without drawing. Each landscape is played for 5 s first, with the obstacles
// that stand at the start hidden so that the character is still running.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/AllTypes.h"
#include "app/Modules.h"
#include "platform/core/Engine.h"
#include "platform/data/SceneLoader.h"
#include "platform/render/FrameRenderer.h"
#include "platform/render/SoftwareFrame.h"
#include "platform/store/ProgressStore.h"
#include "platform/ui/PointerRouter.h"

using namespace tw;

namespace {

const std::vector<std::vector<std::string>> kHidden = {
    {"/Scene1/Mace", "/Scene1/Spike", "/Scene1/Rock"}, {}, {}, {"/Scene4/Cactus"}};

// The game with a run of landscape `n` (1..4) under way.
std::unique_ptr<Engine> startRun(int n) {
    auto engine = std::make_unique<Engine>(EngineConfig{.echoLog = false});
    registerAllTypes(engine->registry());
    AppOptions o;
    o.storePath = ":memory:";
    o.scenePath = std::string(TW_SOURCE_DIR) + "/content/scenes/main.json";
    installModules(*engine, o);
    // Scenes 3 and 4 already bought.
    engine->module<ProgressStore>().setInt("Round", 1);
    engine->module<ProgressStore>().setInt("Round2", 1);
    loadSceneFile(*engine, o.scenePath);
    engine->frame(1.0 / 60);
    for (const std::string& path : kHidden[static_cast<std::size_t>(n - 1)])
        if (SceneObject* obj = engine->scene().findByPath(path)) obj->setActive(false);
    auto& router = engine->module<PointerRouter>();
    if (SceneObject* play = engine->scene().findByPath("/Canvas/Menu/Buttons/Play")) router.click(*play);
    engine->frame(1.0 / 60);
    const std::string level = "/Canvas/LevelPanel/Level" + std::to_string(n);
    if (SceneObject* button = engine->scene().findByPath(level)) router.click(*button);
    engine->frame(1.0 / 60);
    if (SceneObject* root = engine->scene().findByPath("/Scene" + std::to_string(n)); !root || !root->activeSelf())
        throw std::runtime_error("landscape " + std::to_string(n) + " did not start");
    for (int i = 0; i < 300; ++i) engine->frame(1.0 / 60);
    return engine;
}

void renderLandscape(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto engine = startRun(n);
    SoftwareFrame frame(1280, 720, defaultRenderOptions(*engine, TW_SOURCE_DIR "/content/scenes"), engine->log());
    for (auto _ : state) {
        engine->frame(1.0 / 60);
        frame.draw(*engine);
        benchmark::ClobberMemory();
    }
    state.counters["shapes"] = static_cast<double>(frame.renderer().worldShapesDrawn());
    state.SetLabel("landscape " + std::to_string(n) + ", frame + draw at 1280x720");
}

void simulateLandscape(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto engine = startRun(n);
    for (auto _ : state) engine->frame(1.0 / 60);
    state.counters["timeScale"] = engine->time().timeScale();
    state.SetLabel("landscape " + std::to_string(n) + ", headless frame, no drawing");
}

} // namespace

BENCHMARK(renderLandscape)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
// 2000 frames: half a minute of a run, long before the character meets what the pictures leave out.
BENCHMARK(simulateLandscape)->DenseRange(1, 4)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
