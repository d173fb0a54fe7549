// Frame cost of each landscape on the real scene, headless at 60 frames per second: the root shown with
// everything under it active, the player hidden so that the run never ends, and two minutes of play
// first so that the timed spawners, repeaters and their copies are all under way.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/BootGame.h"
#include "platform/core/Engine.h"

namespace {

using namespace tw;

constexpr double kFrame = 1.0 / 60;

std::unique_ptr<Engine> landscape(int n) {
    auto engine = bootGame({.echoLog = false, .storePath = ":memory:"});
    const std::string root = "/Scene" + std::to_string(n);
    if (SceneObject* player = engine->scene().findByPath(root + "/Player" + std::to_string(n)))
        player->setActive(false);
    engine->scene().findByPath(root)->setActive(true);
    for (int i = 0; i < 125 * 60; ++i) engine->frame(kFrame);
    return engine;
}

void BM_LandscapeFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::unique_ptr<Engine> engine;
    try {
        engine = landscape(n);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    for (auto _ : state) engine->frame(kFrame);
    state.counters["objects"] = static_cast<double>(engine->scene().liveObjectCount());
    state.SetLabel("scene " + std::to_string(n));
}

} // namespace

BENCHMARK(BM_LandscapeFrame)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
