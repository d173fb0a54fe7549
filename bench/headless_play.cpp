// Headless play, whole process: `tumbleway --headless --autopilot --autopilot-scene N --frames F` on a store
// in a temporary folder where landscapes 3 and 4 are open (as after buying them), for each landscape.
// Prints min and median wall seconds of the repetitions and the simulated time per wall time.
// Usage: bench_headless_play [REPETITIONS] [FRAMES] [LANDSCAPE]  (defaults: 7, 72000 = 20 minutes at 60 fps,
// all four). Goal: 20 simulated minutes in under 0.4 s (3000 x real time) in every landscape.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ChildRun.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kFps = 60;

// Runs the program with its output into `log`; false when it did not exit 0.
bool run(const std::vector<std::string>& args, const std::string& log) { return tw::bench::runChild(args, log).ok; }

// A fresh copy of the opened store at `to`, without its lock file or companions.
void copyStore(const fs::path& from, const fs::path& to) {
    for (const char* suffix : {"", "-wal", "-shm", ".lock"}) fs::remove(to.string() + suffix);
    fs::copy_file(from, to);
}

} // namespace

int main(int argc, char** argv) {
    const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const long frames = argc > 2 ? std::max(1L, std::atol(argv[2])) : 72000;
    const int only = argc > 3 ? std::atoi(argv[3]) : 0;
    const fs::path binary = fs::absolute(fs::path(argv[0])).parent_path() / "tumbleway";

    char dir[] = "/tmp/tw-headless-play-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const fs::path work(dir);
    const fs::path opened = work / "open.db", store = work / "play.db", log = work / "out.txt";
    bool ok = true;
    {
        std::ofstream script(work / "open.tws");
        script << "put Round 1\nput Round2 1\nframes 1\n";
    }
    if (!run({binary.string(), "--headless", "--script", (work / "open.tws").string(), "--store", opened.string()},
             log.string())) {
        std::fprintf(stderr, "headless_play: could not open the landscapes with %s\n", binary.c_str());
        fs::remove_all(work);
        return 1;
    }
    fs::remove(opened.string() + ".lock");

    const double simulated = frames / kFps;
    std::printf("headless play on the autopilot, whole process, %ld frames (%.0f simulated s), %d runs each:\n", frames,
                simulated, reps);
    for (int n = 1; n <= 4; ++n) {
        if (only != 0 && only != n) continue;
        std::vector<double> seconds;
        for (int i = 0; i < reps; ++i) {
            copyStore(opened, store);
            const auto t0 = Clock::now();
            const bool ran = run({binary.string(), "--headless", "--autopilot", "--autopilot-scene", std::to_string(n),
                                  "--frames", std::to_string(frames), "--store", store.string()},
                                 log.string());
            seconds.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
            if (!ran) {
                std::fprintf(stderr, "headless_play: landscape %d: the run failed (see its output above)\n", n);
                std::ifstream out(log);
                std::fprintf(stderr, "%s", std::string(std::istreambuf_iterator<char>(out), {}).c_str());
                ok = false;
                break;
            }
        }
        std::sort(seconds.begin(), seconds.end());
        const double min = seconds.front(), median = seconds[seconds.size() / 2];
        std::printf("  landscape %d: min %.3f s  median %.3f s  (%.0f x / %.0f x real time)\n", n, min, median,
                    simulated / min, simulated / median);
        std::fflush(stdout);
    }
    std::printf("  goal: under %.2f s (3000 x real time) in every landscape\n", simulated / 3000);
    fs::remove_all(work);
    return ok ? 0 : 1;
}
