// How much timing a standing jump over each landscape's first obstacle allows. For every second frame from
// the start of a run until an idle player's loss, a fresh run gets one jump press there (held 100 ms)
// and nothing else; the press clears the first obstacle when the run outlives the idle loss by 1.5 s.
// Prints, per landscape and seed, the idle loss and the longest stretch of press times that clear, in ms.
// Usage: bench_jump_window [SEED...]  (default seed 1)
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
#include "platform/input/Input.h"

namespace {

using namespace tw;

constexpr double kFrame = 1.0 / 60;
constexpr int kHoldFrames = 6;     // 100 ms
constexpr int kOutliveFrames = 90; // 1.5 s past the idle loss
constexpr int kLimitFrames = 125 * 60;
const char* const kNames[] = {"hills", "sea", "night", "desert"};

// Holds Jump for a few frames from a given frame of the run on.
class OnePress : public InputSource {
public:
    int frameOfRun = -1; // frames since the run started; set by the loop
    int pressAt = -1;    // -1: never
    float axis(std::string_view) const override { return 0; }
    bool button(std::string_view name) const override {
        return name == "Jump" && pressAt >= 0 && frameOfRun >= pressAt && frameOfRun < pressAt + kHoldFrames;
    }
};

// Frames from the start of the run to its loss; -1 when it stands until `untilFrame` of the run.
int lossFrame(int landscape, std::uint32_t seed, const std::string& scene, int pressAt, int untilFrame) {
    const auto game = openedGame(scene, seed);
    Engine& engine = *game;
    Autopilot& pilot = Autopilot::install(engine, {.landscape = landscape, .standStill = true});
    OnePress press;
    press.pressAt = pressAt;
    engine.module<Input>().addSource(&press);
    int runFrame = -1;
    for (int i = 0; i < kLimitFrames; ++i) {
        if (pilot.runsStarted() > 0) ++runFrame;
        press.frameOfRun = runFrame;
        engine.frame(kFrame);
        if (pilot.losses() > 0) break;
        if (runFrame >= untilFrame) break;
    }
    engine.module<Input>().removeSource(&press);
    if (pilot.runsStarted() == 0) throw std::runtime_error("landscape " + std::to_string(landscape) + ": no run");
    return pilot.losses() > 0 ? runFrame : -1;
}

} // namespace

int main(int argc, char** argv) {
    try {
        std::vector<std::uint32_t> seeds;
        for (int i = 1; i < argc; ++i) seeds.push_back(static_cast<std::uint32_t>(std::strtoul(argv[i], nullptr, 10)));
        if (seeds.empty()) seeds = {1};
        const std::string scene = findContentFile("content/scenes/main.json");
        std::printf("standing jump over the first obstacle: one press (held 100 ms) tried at every second frame\n");
        std::printf("%-10s %6s %12s %16s %12s\n", "landscape", "seed", "idle loss s", "clearing window", "presses ok");
        for (int landscape = 1; landscape <= 4; ++landscape) {
            for (std::uint32_t seed : seeds) {
                const int idle = lossFrame(landscape, seed, scene, -1, kLimitFrames);
                if (idle < 0) {
                    std::printf("%d %-8s %6u %12s\n", landscape, kNames[landscape - 1], seed, "-");
                    continue;
                }
                int best = 0, current = 0, ok = 0;
                for (int at = 0; at <= idle; at += 2) {
                    const int loss = lossFrame(landscape, seed, scene, at, idle + kOutliveFrames);
                    const bool clears = loss < 0;
                    if (std::getenv("JUMP_WINDOW_TRACE"))
                        std::printf("  press at frame %d: loss at frame %d\n", at, loss);
                    ok += clears;
                    current = clears ? current + 1 : 0;
                    if (current > best) best = current;
                }
                std::printf("%d %-8s %6u %12.2f %13.0f ms %12d\n", landscape, kNames[landscape - 1], seed,
                            idle * kFrame, best * 2 * kFrame * 1000, ok);
                std::fflush(stdout);
            }
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "jump_window: %s\n", e.what());
        return 1;
    }
}
