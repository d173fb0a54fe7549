// What --screenshot adds to a run: drawing the frame at 1280 x 720 and writing it as PNG, for each landscape
// mid-run, and the first picture of a run on its own (it makes the renderer and its caches). Beside it the PNG
// writing alone, by SDL_image's IMG_SavePNG (libpng's default deflate level and every filter tried) and by the
// game's encoder (the fastest level, one filter, bands over the cores), and whether the two files decode to the
// same pixels. Goal: the whole screenshot under 15 ms. Times are wall-clock milliseconds, min / median of the
// rounds; the encoder's CPU time over all its threads beside it. Last, whole runs of the game with and without
// --screenshot, taken in turns.
// Usage: bench_screenshot_cost [ROUNDS]   (default 20 per landscape)
#include <SDL.h>
#include <SDL_image.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/AllTypes.h"
#include "app/Modules.h"
#include "app/OpenedGame.h"
#include "platform/core/Engine.h"
#include "platform/core/OutputFile.h"
#include "platform/data/SceneLoader.h"
#include "platform/render/FrameRenderer.h"
#include "platform/render/PngEncoder.h"
#include "platform/render/ScreenshotWriter.h"
#include "platform/render/SoftwareFrame.h"
#include "platform/store/ProgressStore.h"
#include "platform/ui/PointerRouter.h"
#include "support/ChildRun.h"

using namespace tw;
namespace fs = std::filesystem;

// The process's CPU time, every thread's together.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWidth = 1280, kHeight = 720;

std::unique_ptr<Engine> startRun(int n) {
    auto engine = openedGame(std::string(TW_SOURCE_DIR) + "/content/scenes/main.json");
    engine->frame(1.0 / 60);
    auto& router = engine->module<PointerRouter>();
    if (SceneObject* play = engine->scene().findByPath("/Canvas/Menu/Buttons/Play")) router.click(*play);
    engine->frame(1.0 / 60);
    if (SceneObject* b = engine->scene().findByPath("/Canvas/LevelPanel/Level" + std::to_string(n))) router.click(*b);
    for (int i = 0; i < 120; ++i) engine->frame(1.0 / 60);
    return engine;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Figures {
    double min, median;
};

Figures figures(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2]};
}

// The pixels a PNG file decodes to, as 0xAARRGGBB words.
std::vector<std::uint32_t> decoded(const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) throw std::runtime_error(std::string("cannot read back ") + path + ": " + IMG_GetError());
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(argb->w) * static_cast<std::size_t>(argb->h));
    for (int y = 0; y < argb->h; ++y)
        std::memcpy(&out[static_cast<std::size_t>(y) * static_cast<std::size_t>(argb->w)],
                    static_cast<const std::uint8_t*>(argb->pixels) + static_cast<std::ptrdiff_t>(y) * argb->pitch,
                    static_cast<std::size_t>(argb->w) * 4);
    SDL_FreeSurface(argb);
    return out;
}

// Runs the game with its output into `log` and returns the wall time in ms; throws when it does not exit 0.
double timedRun(const std::vector<std::string>& args, const std::string& log) {
    const tw::bench::ChildRun r = tw::bench::runChild(args, log);
    if (!r.ok) throw std::runtime_error("the run of " + args.front() + " failed (see " + log + ")");
    return r.wallMs;
}

// The whole process with and without --screenshot, runs taken in turns: what a player's --screenshot costs,
// with the first picture's set-up (renderer, font, images) in it.
void wholeRuns(const fs::path& binary, const fs::path& folder, int rounds) {
    const std::string store = (folder / "runs.db").string(), log = (folder / "run.txt").string();
    const std::vector<std::string> plain = {binary.string(), "--headless", "--frames", "1", "--store", store};
    std::vector<std::string> shot = plain;
    shot.insert(shot.end(), {"--screenshot", (folder / "run.png").string()});
    timedRun(plain, log); // makes the store
    std::vector<double> without, with;
    for (int r = 0; r < rounds; ++r) {
        without.push_back(timedRun(plain, log));
        with.push_back(timedRun(shot, log));
    }
    const Figures a = figures(without), b = figures(with);
    std::printf("whole run, %d each    --frames 1: %5.1f / %5.1f   with --screenshot: %5.1f / %5.1f   added: %5.1f / "
                "%5.1f\n",
                rounds, a.min, a.median, b.min, b.median, b.min - a.min, b.median - a.median);
}

} // namespace

int main(int argc, char** argv) {
    try {
        const int rounds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;
        char folderName[] = "/tmp/tw-bench-shot-XXXXXX";
        if (!::mkdtemp(folderName)) throw std::runtime_error("mkdtemp failed");
        const fs::path folder = folderName;
        std::printf("min / median ms      first  screenshot      draw          IMG_SavePNG (bytes)     encoder       "
                    "(bytes)  encoder_cpu  same_pixels\n");
        bool allSame = true;
        for (int n = 1; n <= 4; ++n) {
            auto engine = startRun(n);
            const RenderOptions options = defaultRenderOptions(*engine, TW_SOURCE_DIR "/content/scenes");
            ScreenshotWriter writer(*engine, options, kWidth, kHeight);
            SoftwareFrame frame(kWidth, kHeight, options, engine->log());
            std::vector<double> shot, draw, before, after, afterCpu;
            double first = 0;
            std::uintmax_t beforeBytes = 0, afterBytes = 0;
            bool same = true;
            for (int r = 0; r < rounds; ++r) {
                engine->frame(1.0 / 60);
                const std::string shotPath = (folder / "shot.png").string();
                auto t0 = Clock::now();
                writer.write(shotPath); // what --screenshot does: draw, encode, write
                if (r == 0) first = ms(Clock::now() - t0);
                else shot.push_back(ms(Clock::now() - t0));

                t0 = Clock::now();
                frame.draw(*engine);
                if (r > 0) draw.push_back(ms(Clock::now() - t0)); // the first made this frame's caches
                std::vector<std::uint32_t> argb(static_cast<std::size_t>(kWidth) * kHeight);
                for (int y = 0; y < kHeight; ++y)
                    for (int x = 0; x < kWidth; ++x)
                        argb[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] =
                            0xff000000u | frame.pixel(x, y);
                SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(argb.data(), kWidth, kHeight, 32, kWidth * 4,
                                                                          SDL_PIXELFORMAT_ARGB8888);
                const std::string oldPath = (folder / "old.png").string(), newPath = (folder / "new.png").string();
                t0 = Clock::now();
                if (IMG_SavePNG(surface, oldPath.c_str()) != 0) throw std::runtime_error(IMG_GetError());
                before.push_back(ms(Clock::now() - t0));
                t0 = Clock::now();
                const double cpu0 = cpuMs();
                writeOutputFile("screenshot", newPath, encodePng(argb.data(), kWidth, kHeight, kWidth * 4));
                after.push_back(ms(Clock::now() - t0));
                afterCpu.push_back(cpuMs() - cpu0);
                SDL_FreeSurface(surface);
                beforeBytes = fs::file_size(oldPath);
                afterBytes = fs::file_size(newPath);
                if (r == 0) same = decoded(oldPath) == decoded(newPath) && decoded(newPath) == argb;
            }
            allSame = allSame && same;
            const Figures s = figures(shot), d = figures(draw), b = figures(before), a = figures(after);
            std::printf(
                "landscape %d  %9.1f  %5.1f / %5.1f  %5.1f / %5.1f  %5.1f / %5.1f (%6ju)  %5.1f / %5.1f (%6ju)  "
                "%11.1f  %s\n",
                n, first, s.min, s.median, d.min, d.median, b.min, b.median, beforeBytes, a.min, a.median, afterBytes,
                figures(afterCpu).median, same ? "yes" : "NO");
        }
        std::printf("%d rounds (the first shot apart)\n", rounds);
        wholeRuns(fs::absolute(fs::path(argv[0])).parent_path() / "tumbleway", folder, rounds);
        fs::remove_all(folder);
        std::printf("goal: the screenshot adds at most 15 ms\n");
        return allSame ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_screenshot: %s\n", e.what());
        return 1;
    }
}
