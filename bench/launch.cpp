// Launch: the whole process to its first frame (`tumbleway --headless --frames 1`) beside a bare
// `tumbleway --version`, and the scene loader beside a bare nlohmann parse of the same scene files.
// Prints min and median of the repetitions, in wall time and, steadier on a shared machine, in the CPU time
// the process used (every thread's, user and system). Usage: bench_launch [REPETITIONS]  (default 15)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/BootGame.h"
#include "platform/core/Engine.h"
#include "platform/data/SceneLoader.h"
#include "support/ChildRun.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Figures {
    double min = 0, median = 0;
};

Figures figures(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2]};
}

Figures timed(int repetitions, const std::function<void()>& f) {
    std::vector<double> ms;
    for (int i = 0; i < repetitions; ++i) {
        const auto t0 = Clock::now();
        f();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return figures(ms);
}

// Runs the program with its output into `log`; false when it did not exit 0. Adds its CPU time to `cpuMs`.
bool run(const std::vector<std::string>& args, const std::string& log, std::vector<double>& cpuMs) {
    const tw::bench::ChildRun r = tw::bench::runChild(args, log);
    if (r.wallMs > 0) cpuMs.push_back(r.cpuMs);
    return r.ok;
}

void print(const char* what, Figures f) {
    std::printf("  %-44s min %7.2f ms  median %7.2f ms\n", what, f.min, f.median);
}

} // namespace

int main(int argc, char** argv) {
    const int reps = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    const fs::path binary = fs::absolute(fs::path(argv[0])).parent_path() / "tumbleway";
    const fs::path scenes = fs::path(TW_SOURCE_DIR) / "content" / "scenes";
    const std::string mainScene = (scenes / "main.json").string();

    std::printf("launch (%d runs each):\n", reps);
    bool ok = true;
    char dir[] = "/tmp/tw-launch-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string store = std::string(dir) + "/launch.db", log = std::string(dir) + "/out.txt";
    std::vector<double> versionCpu, firstCpu;
    const Figures version = timed(reps, [&] { ok = run({binary.string(), "--version"}, log, versionCpu) && ok; });
    const Figures first = timed(reps, [&] {
        ok = run({binary.string(), "--headless", "--frames", "1", "--store", store}, log, firstCpu) && ok;
    });
    fs::remove_all(dir);
    print("tumbleway --version", version);
    print("tumbleway --headless --frames 1", first);
    std::printf("  first frame / --version: %.2f (min), %.2f (median); goal at most 2\n", first.min / version.min,
                first.median / version.median);
    const Figures versionCpuMs = figures(versionCpu), firstCpuMs = figures(firstCpu);
    print("CPU time of tumbleway --version", versionCpuMs);
    print("CPU time of --headless --frames 1", firstCpuMs);
    std::printf("  in CPU time: %.2f (min), %.2f (median)\n", firstCpuMs.min / versionCpuMs.min,
                firstCpuMs.median / versionCpuMs.median);

    // The loader against the parser alone, on the same files, read into memory first for both.
    std::vector<std::string> texts;
    for (const auto& f : fs::directory_iterator(scenes))
        if (f.path().extension() == ".json") {
            std::ifstream in(f.path(), std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            texts.push_back(s.str());
        }
    const Figures parse = timed(reps, [&] {
        for (const std::string& t : texts) {
            nlohmann::json j = nlohmann::json::parse(t);
            if (j.is_discarded()) ok = false;
        }
    });
    const auto game = tw::bootGame({.echoLog = false, .storePath = ":memory:", .loadScene = false});
    tw::Engine& engine = *game;
    const Figures load = timed(reps, [&] { tw::loadSceneFile(engine, mainScene); });
    std::printf("scene loader (%zu files):\n", texts.size());
    print("nlohmann::json::parse of every file", parse);
    print("loadSceneFile(main.json)", load);
    std::printf("  loader / parse: %.2f (min), %.2f (median); goal at most 2\n", load.min / parse.min,
                load.median / parse.median);
    return ok ? 0 : 1;
}
