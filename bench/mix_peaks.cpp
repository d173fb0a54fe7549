// The loudest moment of the whole mix (music, effects and the menus' sounds together, as the device
// adds them up) while the autopilot plays each landscape for a few minutes from the menu, losses and
// restarts included, headless at 60 fps on the real scene. One row per landscape: the peak in dBFS, when
// it came (seconds of real time since launch), the clips sounding then and the samples above full scale.
// Nothing may come above -1 dBFS (exit 1 if it does).
// Usage: bench_mix_peaks [MINUTES] [SEED]  (default 3 minutes, seed 1)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "app/ContentPaths.h"
#include "app/OpenedGame.h"
#include "game/player/Autopilot.h"
#include "platform/audio/Audio.h"
#include "platform/audio/MixMeter.h"
#include "platform/core/Engine.h"

int main(int argc, char** argv) {
    using namespace tw;
    try {
        const double minutes = argc > 1 ? std::atof(argv[1]) : 3;
        const auto seed = static_cast<std::uint32_t>(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1);
        const std::string scene = findContentFile("content/scenes/main.json");
        const char* const names[] = {"hills", "sea", "night", "desert"};
        std::printf("mix of every sound while the autopilot plays %.1f minutes (seed %u)\n", minutes, seed);
        std::printf("%-10s %10s %9s %8s %8s  %s\n", "landscape", "peak dBFS", "at s", "losses", "clipped",
                    "sounding at the peak");
        bool over = false;
        for (int landscape = 1; landscape <= 4; ++landscape) {
            const auto game = openedGame(scene, seed);
            Engine& engine = *game;
            auto owned = std::make_unique<MixMeter>([&engine] { return engine.time().unscaledTime(); });
            MixMeter& meter = *owned;
            engine.module<AudioSystem>().setOutput(std::move(owned));
            Autopilot& pilot = Autopilot::install(engine, {.landscape = landscape});
            const int frames = static_cast<int>(minutes * 60 * 60);
            for (int i = 0; i < frames; ++i) engine.frame(1.0 / 60);
            meter.catchUp();
            std::string clips;
            for (const std::string& c : meter.peakClips()) clips += (clips.empty() ? "" : " + ") + c;
            over = over || meter.peakDbfs() > -1;
            std::printf("%d %-8s %10.2f %9.2f %8lld %8lld  %s%s\n", landscape, names[landscape - 1], meter.peakDbfs(),
                        meter.peakAt(), static_cast<long long>(pilot.losses()),
                        static_cast<long long>(meter.clippedSamples()), clips.c_str(),
                        meter.peakDbfs() > -1 ? "  above -1 dBFS" : "");
            std::fflush(stdout);
        }
        return over ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mix_peaks: %s\n", e.what());
        return 2;
    }
}
