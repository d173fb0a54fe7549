// Frame cost of the loop itself: N behaviours with an empty update(), in ns per behaviour per frame,
// beside a plain loop of virtual calls over the same objects. Goal: within 2x of the plain loop.
#include <benchmark/benchmark.h>

#include "platform/core/Engine.h"

using namespace tw;

namespace {

struct Empty : Behaviour {
    void update() override { benchmark::ClobberMemory(); }
};

void populate(Engine& engine, int n) {
    engine.registry().add<Empty>("Empty");
    for (int i = 0; i < n; ++i) engine.scene().addComponent<Empty>(engine.scene().createObject("O"));
    engine.frame(0.0); // start them all
}

void BM_EngineFrame(benchmark::State& state) {
    Engine engine({.echoLog = false});
    const int n = static_cast<int>(state.range(0));
    populate(engine, n);
    for (auto _ : state) engine.frame(1.0 / 60.0);
    state.counters["ns_per_behaviour"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlainVirtualLoop(benchmark::State& state) {
    Engine engine({.echoLog = false});
    const int n = static_cast<int>(state.range(0));
    populate(engine, n);
    std::vector<Behaviour*> list = engine.scene().behaviours();
    for (auto _ : state)
        for (Behaviour* b : list) b->update();
    state.counters["ns_per_behaviour"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_EngineFrame)->Arg(200)->Arg(2000)->Arg(20000);
BENCHMARK(BM_PlainVirtualLoop)->Arg(200)->Arg(2000)->Arg(20000);
BENCHMARK_MAIN();
