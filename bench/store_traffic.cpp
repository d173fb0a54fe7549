// The progress store's per-frame traffic: the controller writes its five counters every frame,
// reads "Record", and the frame ends with a commit. With nothing changed that must cost a few lookups and
// comparisons and run no SQL at all. Goal: under 200 ns per frame, statements = 0.
#include "platform/core/Log.h"
#include "platform/store/ProgressStore.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

struct TempStore {
    TempStore() : store(log) {
        log.setEcho(false);
        dir = fs::temp_directory_path() / ("tw-store-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        store.open((dir / "progress.db").string());
        store.setInt("Score", 120);
        store.setInt("Round", 1);
        store.setInt("Round2", 0);
        store.setInt("Rating", 1);
        store.setInt("Sharing", 0);
        store.setInt("Record", 4000);
        store.setInt("gold", 300);
        store.setString("Music", "on");
        store.commit();
    }
    ~TempStore() {
        store.flush();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    tw::Log log;
    fs::path dir;
    tw::ProgressStore store;
};

// One frame of the controller with unchanged counters.
void BM_UnchangedFrame(benchmark::State& state) {
    TempStore t;
    tw::ProgressStore& store = t.store;
    std::int32_t score = 120, round = 1, round2 = 0, rating = 1, sharing = 0;
    const std::uint64_t before = store.statementsExecuted();
    for (auto _ : state) {
        benchmark::DoNotOptimize(score);
        store.setInt("Score", score);
        store.setInt("Round", round);
        store.setInt("Round2", round2);
        store.setInt("Rating", rating);
        store.setInt("Sharing", sharing);
        std::int32_t record = store.getInt("Record");
        benchmark::DoNotOptimize(record);
        store.commit();
    }
    state.counters["statements"] = static_cast<double>(store.statementsExecuted() - before);
    state.counters["dirty"] = static_cast<double>(store.dirtyCount());
}
BENCHMARK(BM_UnchangedFrame);

// For comparison: a frame in which the score changed (one upsert in one WAL transaction on a real file).
void BM_ScoreChangedFrame(benchmark::State& state) {
    TempStore t;
    tw::ProgressStore& store = t.store;
    std::int32_t score = 0;
    const std::uint64_t before = store.statementsExecuted();
    for (auto _ : state) {
        store.setInt("Score", ++score);
        store.setInt("Round", 1);
        store.setInt("Round2", 0);
        store.setInt("Rating", 1);
        store.setInt("Sharing", 0);
        std::int32_t record = store.getInt("Record");
        benchmark::DoNotOptimize(record);
        store.commit();
    }
    state.counters["statements/frame"] = benchmark::Counter(static_cast<double>(store.statementsExecuted() - before),
                                                            benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ScoreChangedFrame);

} // namespace

BENCHMARK_MAIN();
