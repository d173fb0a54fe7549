// A headless ten-minute run of scene 1 at 60 frames per second on the real scene, started the way the
// scene button starts it. Prints the wall time, the frame cost and the peak memory of the process.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "app/BootGame.h"
#include "game/controller/GameCentr.h"
#include "platform/core/Engine.h"
#include "platform/store/ProgressStore.h"

namespace {

namespace fs = std::filesystem;
using namespace tw;

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss; // kilobytes on Linux
}

// Scene 1's obstacles and drop spawners: hidden with --no-obstacles, so the run lasts the whole ten minutes
// (played without input the character is soon hit, and the rest is the slowed loss screen).
constexpr const char* kObstacles[] = {"/Scene1/Mace", "/Scene1/Spike", "/Scene1/Rock", "/Scene1/BlockDrop",
                                      "/Scene1/SpikesDrop"};

int run(const std::string& scenePath, bool noObstacles) {
    constexpr double kFps = 60;
    constexpr long kFrames = 10 * 60 * 60;
    const fs::path dir = fs::temp_directory_path() / ("tw-scene1-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);

    const long before = peakKilobytes();
    const auto game = bootGame({.echoLog = false, .scenePath = scenePath, .storePath = (dir / "progress.db").string()});
    Engine& engine = *game;
    if (noObstacles)
        for (const char* path : kObstacles) {
            if (SceneObject* o = engine.scene().findByPath(path)) o->setActive(false);
            else std::printf("note: no %s in the scene\n", path);
        }
    engine.frame(1 / kFps);

    SceneObject* host = engine.scene().findByPath("/GameCentr");
    GameCentr* gc = host ? host->getComponent<GameCentr>() : nullptr;
    if (!gc) {
        std::fprintf(stderr, "scene1_ten_minutes: the scene has no /GameCentr with a GameCentr\n");
        return 1;
    }
    engine.registry().typeOf<GameCentr>().operation("Scene1Bt")->call(*gc); // as the Level1 button does

    const auto t0 = std::chrono::steady_clock::now();
    for (long i = 0; i < kFrames; ++i) engine.frame(1 / kFps);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    engine.module<ProgressStore>().flush();

    std::printf("scene 1%s, %ld frames at %.0f fps (%.0f s of play)\n", noObstacles ? " without obstacles" : "",
                kFrames, kFps, kFrames / kFps);
    std::printf("wall time: %.3f s (%.1f x real time), %.2f us per frame\n", wall, kFrames / kFps / wall,
                wall / kFrames * 1e6);
    std::printf("peak memory (ru_maxrss): %ld KiB (%ld KiB before the engine)\n", peakKilobytes(), before);
    std::printf("live objects at the end: %zu; score %d, record %d, lost: %s\n", engine.scene().liveObjectCount(),
                gc->Score_Player, gc->Record, gc->onDeath ? "yes" : "no");
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}

} // namespace

// Usage: bench_scene1_ten_minutes [--no-obstacles] [SCENE] (the game's content/scenes/main.json by default).
int main(int argc, char** argv) {
    bool noObstacles = false;
    std::string scene = std::string(TW_SOURCE_DIR) + "/content/scenes/main.json";
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--no-obstacles") noObstacles = true;
        else scene = argv[i];
    }
    try {
        return run(scene, noObstacles);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "scene1_ten_minutes: %s\n", e.what());
        return 1;
    }
}
