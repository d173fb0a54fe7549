// The controller's per-physics-step achievement reports while signed in with a record of 2000 or more:
// three reports of already-unlocked achievements each step. A repeat must be a record line and a lookup,
// with no SQL. Goal: well under 1 µs per step.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/Engine.h"
#include "platform/data/Settings.h"
#include "platform/services/LocalServices.h"
#include "platform/services/Services.h"
#include "platform/store/ProgressStore.h"

namespace {

namespace fs = std::filesystem;

// Reads from the source tree, so the benchmark works from whatever directory it is started in. The
// file is not checked here: if it fails to open, the returned text is empty.
std::string settingsText() {
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/content/settings.json");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void BM_RepeatedAchievementReports(benchmark::State& state) {
    // The process id in the folder name keeps two benchmarks running at once from sharing one
    // database.
    const fs::path dir = fs::temp_directory_path() / ("tw-services-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    tw::EngineConfig config;
    config.echoLog = false;
    tw::Engine engine(config);
    auto& store = engine.addModule(std::make_unique<tw::ProgressStore>(engine.log()));
    store.open((dir / "progress.db").string());
    auto& settings =
        engine.addModule(std::make_unique<tw::Settings>(tw::Settings::fromText("settings.json", settingsText())));
    tw::installLocalServices(engine, settings, true);
    auto& services = engine.module<tw::Services>();
    auto& games = services.gameServices();
    games.authenticate(nullptr);
    engine.frame(0.02);
    engine.frame(0.02);
    // Copied out before the loop, so that reading the settings is not part of the timed work.
    const std::string ids[] = {settings.text("ids.achievement_score_500_points"),
                               settings.text("ids.achievement_score_1000_points"),
                               settings.text("ids.achievement_score_2000_points")};
    // The first report of each id may write its unlock, so it is made here and the loop times
    // repeats alone.
    for (const auto& id : ids) games.reportProgress(id, 100.0);
    // Taken after those first reports: the counter below then holds only what the loop itself
    // changed.
    const auto changes = store.database().totalChanges();

    for (auto _ : state) {
        for (const auto& id : ids) games.reportProgress(id, 100.0);
    }
    state.counters["sqlChanges"] = static_cast<double>(store.database().totalChanges() - changes);
    // Three reports an iteration: the item rate counts reports, while the time shown is for a
    // whole step.
    state.SetItemsProcessed(state.iterations() * 3);
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_RepeatedAchievementReports);

} // namespace

BENCHMARK_MAIN();
