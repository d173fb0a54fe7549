// Soak: each landscape for an hour of play on the autopilot, headless at 60 fps, on the real scene.
// Prints, per landscape, live objects and resident memory once a simulated minute, then the simulation
// speed (simulated seconds per wall second), the peak memory and how flat objects and memory stayed after
// the first ten minutes. Usage: bench_soak [MINUTES] [LANDSCAPE]  (defaults: 60, all four in turn)
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "app/ContentPaths.h"
#include "app/OpenedGame.h"
#include "game/player/Autopilot.h"
#include "platform/core/Engine.h"

namespace {

using namespace tw;

constexpr double kFps = 60;
constexpr int kSettleMinutes = 10;

long residentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Bytes the program holds on the heap (glibc's count of blocks in use), beside what the system gives it.
long heapKilobytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

struct Minute {
    std::size_t objects;
    long residentKb;
    long heapKb;
};

bool soak(int landscape, int minutes, const std::string& scenePath) {
    const auto game = openedGame(scenePath);
    Engine& engine = *game;
    Autopilot& pilot = Autopilot::install(engine, {.landscape = landscape});

    const long framesPerMinute = static_cast<long>(60 * kFps);
    std::vector<Minute> perMinute;
    std::printf("landscape %d: minute objects resident_kb heap_kb\n", landscape);
    const auto t0 = std::chrono::steady_clock::now();
    for (int m = 1; m <= minutes; ++m) {
        for (long i = 0; i < framesPerMinute; ++i) engine.frame(1 / kFps);
        perMinute.push_back({engine.scene().liveObjectCount(), residentKilobytes(), heapKilobytes()});
        std::printf("  %3d %6zu %8ld %8ld\n", m, perMinute.back().objects, perMinute.back().residentKb,
                    perMinute.back().heapKb);
        std::fflush(stdout);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double simulated = minutes * 60.0;

    std::printf("landscape %d: %d simulated minutes in %.1f s wall: %.0f simulated s per wall s (goal 1000)\n",
                landscape, minutes, wall, simulated / wall);
    std::printf("landscape %d: runs %lld, losses %lld, jumps asked %lld\n", landscape,
                static_cast<long long>(pilot.runsStarted()), static_cast<long long>(pilot.losses()),
                static_cast<long long>(pilot.jumpsAsked()));
    bool flat = true;
    if (minutes > kSettleMinutes) {
        std::size_t lo = SIZE_MAX, hi = 0;
        long memLo = LONG_MAX, memHi = 0;
        for (std::size_t i = kSettleMinutes - 1; i < perMinute.size(); ++i) {
            lo = std::min(lo, perMinute[i].objects);
            hi = std::max(hi, perMinute[i].objects);
            memLo = std::min(memLo, perMinute[i].residentKb);
            memHi = std::max(memHi, perMinute[i].residentKb);
        }
        const long growth = perMinute.back().residentKb - perMinute[kSettleMinutes - 1].residentKb;
        std::printf("landscape %d: after minute %d objects %zu..%zu, resident %ld..%ld kB (growth %+ld kB)\n",
                    landscape, kSettleMinutes, lo, hi, memLo, memHi, growth);
        // Flat: no steady climb. A scene's objects come and go with the runs; memory may settle by a little.
        flat = growth < 4096;
    }
    return flat;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
        const int only = argc > 2 ? std::atoi(argv[2]) : 0;
        const std::string scene = findContentFile("content/scenes/main.json");
        bool flat = true;
        for (int landscape = 1; landscape <= 4; ++landscape)
            if (only == 0 || only == landscape) flat = soak(landscape, minutes, scene) && flat;
        std::printf("peak resident memory: %ld kB\n", peakKilobytes());
        if (!flat) std::printf("memory grew after the first %d minutes\n", kSettleMinutes);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "soak: %s\n", e.what());
        return 1;
    }
}
