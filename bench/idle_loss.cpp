// How long a player who starts a run and then never moves nor jumps lasts in each landscape, on a few
// seeds, headless at 60 fps on the real scene. Prints one row per landscape, one column per seed, in game
// seconds from the start of the run to the loss ("-" when still standing after the limit).
// Usage: bench_idle_loss [SEED...]  (default seeds 1 2 977)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/ContentPaths.h"
#include "app/OpenedGame.h"
#include "game/player/Autopilot.h"
#include "platform/core/Engine.h"

namespace {

using namespace tw;

constexpr double kLimitSeconds = 120;
const char* const kNames[] = {"hills", "sea", "night", "desert"};

double idleLossSeconds(int landscape, std::uint32_t seed, const std::string& scenePath) {
    const auto game = openedGame(scenePath, seed);
    Engine& engine = *game;
    Autopilot& pilot = Autopilot::install(engine, {.landscape = landscape, .standStill = true});
    const int frames = static_cast<int>((kLimitSeconds + 3) * 60);
    for (int i = 0; i < frames && pilot.losses() == 0; ++i) engine.frame(1.0 / 60);
    if (pilot.runsStarted() == 0)
        throw std::runtime_error("landscape " + std::to_string(landscape) + ": no run started");
    return pilot.losses() > 0 ? pilot.lastRunSeconds() : -1;
}

} // namespace

int main(int argc, char** argv) {
    try {
        std::vector<std::uint32_t> seeds;
        for (int i = 1; i < argc; ++i) seeds.push_back(static_cast<std::uint32_t>(std::strtoul(argv[i], nullptr, 10)));
        if (seeds.empty()) seeds = {1, 2, 977};
        const std::string scene = findContentFile("content/scenes/main.json");
        std::printf("idle player: game seconds from the start of the run to the loss\n%-10s", "landscape");
        for (std::uint32_t s : seeds) std::printf(" %10s", ("seed " + std::to_string(s)).c_str());
        std::printf("\n");
        for (int landscape = 1; landscape <= 4; ++landscape) {
            std::printf("%d %-8s", landscape, kNames[landscape - 1]);
            for (std::uint32_t s : seeds) {
                const double t = idleLossSeconds(landscape, s, scene);
                if (t < 0) std::printf(" %10s", "-");
                else std::printf(" %10.2f", t);
            }
            std::printf("\n");
            std::fflush(stdout);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "idle_loss: %s\n", e.what());
        return 1;
    }
}
