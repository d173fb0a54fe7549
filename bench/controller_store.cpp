// The controller's store traffic in one frame: the five counter writes (unchanged) and the read of
// "Record", through the controller itself, then the frame's commit. Goal: under 200 ns, no SQL statement.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "game/controller/GameCentr.h"
#include "platform/core/Engine.h"
#include "platform/store/ProgressStore.h"

namespace {

namespace fs = std::filesystem;
using namespace tw;

struct Controller {
    Engine engine{{.echoLog = false}};
    fs::path dir = fs::temp_directory_path() / ("tw-controller-bench-" + std::to_string(::getpid()));
    ProgressStore* store = nullptr;
    GameCentr* gc = nullptr;

    Controller() {
        fs::create_directories(dir);
        store = &engine.addModule(std::make_unique<ProgressStore>(engine.log()));
        store->open((dir / "progress.db").string());
        engine.registry().add<GameCentr>("GameCentr");
        gc = &engine.scene().addComponent<GameCentr>(engine.scene().createObject("GameCentr"));
        gc->Score_Player = 120;
        gc->round = 1;
        gc->rating = 1;
        store->setInt("Record", 4000); // above the score: the record step only reads
        gc->writeCounters();
        store->commit();
    }
    ~Controller() {
        store->flush();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// SQL statements the store ran during the timed loop: must stay 0.
void reportStatements(benchmark::State& state, const ProgressStore& store, std::uint64_t before) {
    state.counters["sql_statements"] = static_cast<double>(store.statementsExecuted() - before);
}

void BM_ControllerStoreTraffic(benchmark::State& state) {
    Controller c;
    const auto before = c.store->statementsExecuted();
    for (auto _ : state) {
        c.gc->writeCounters();
        c.gc->checkRecord();
        benchmark::ClobberMemory();
    }
    reportStatements(state, *c.store, before);
}
BENCHMARK(BM_ControllerStoreTraffic);

void BM_ControllerStoreTrafficWithCommit(benchmark::State& state) {
    Controller c;
    const auto before = c.store->statementsExecuted();
    for (auto _ : state) {
        c.gc->writeCounters();
        c.gc->checkRecord();
        c.store->commit();
        benchmark::ClobberMemory();
    }
    reportStatements(state, *c.store, before);
}
BENCHMARK(BM_ControllerStoreTrafficWithCommit);

} // namespace

BENCHMARK_MAIN();
