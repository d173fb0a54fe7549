// What keeping the run under way costs the game's main loop: the replay so far written as text and put
// in the outbox of a progress file (one SQLite row, replaced), for input that changes every few frames:
// 15,000 frames (about the 256 KB the game keeps at most), an hour and ten hours.
#include "platform/core/Log.h"
#include "platform/replay/ReplayFile.h"
#include "platform/services/RunOutbox.h"
#include "platform/store/ProgressStore.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

tw::Replay runOf(std::int64_t frames) {
    tw::Replay r;
    r.axisNames = {"Horizontal"};
    r.buttonNames = {"Jump"};
    for (std::int64_t i = 0; i < frames; i += 3) {
        tw::ReplayFrame f;
        f.seconds = 1.0 / 60;
        f.axes = {static_cast<float>((i / 3) % 7) / 7.0f};
        f.buttons = {(i / 3) % 5 == 0};
        f.repeat = 2;
        r.frames.push_back(std::move(f));
    }
    return r;
}

void keepRun(benchmark::State& state) {
    tw::Log log;
    log.setEcho(false);
    tw::ProgressStore store(log);
    const fs::path dir = fs::temp_directory_path() / ("tw-run-keep-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    store.open((dir / "progress.db").string());
    tw::RunOutbox outbox(&store.database(), log);
    const tw::Replay run = runOf(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        tw::OutboxRun row{
            "0123456789abcdef0123456789abcdef", "http://127.0.0.1:1", "board", 100, tw::writeReplay(run), false};
        bytes = row.replay.size();
        outbox.add(row);
    }
    state.counters["replay_MB"] = static_cast<double>(bytes) / 1e6;
    store.flush();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

} // namespace

BENCHMARK(keepRun)->Arg(15000)->Arg(216000)->Arg(2160000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
