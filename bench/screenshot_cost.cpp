// What --screenshot adds to a run: drawing the frame at 1280 x 720 and writing it as PNG, for each landscape
// mid-run. Beside it the PNG writing alone, by SDL_image's IMG_SavePNG (what the game used before: libpng's
// default deflate level and every filter tried) and by the game's encoder (the fastest level, one filter),
// and whether the two files decode to the same pixels. Goal: the whole screenshot under 15 ms. Times are the
// thread's CPU time in milliseconds, medians of the rounds.
// Usage: bench_screenshot [ROUNDS]   (default 20 per landscape)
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
#include "platform/core/Engine.h"
#include "platform/core/OutputFile.h"
#include "platform/data/SceneLoader.h"
#include "platform/render/FrameRenderer.h"
#include "platform/render/PngEncoder.h"
#include "platform/render/ScreenshotWriter.h"
#include "platform/render/SoftwareFrame.h"
#include "platform/store/ProgressStore.h"
#include "platform/ui/PointerRouter.h"

using namespace tw;
namespace fs = std::filesystem;

// The thread's CPU time: on a shared machine, wall time mostly measures the neighbours.
struct Clock {
    using duration = std::chrono::nanoseconds;
    struct time_point {
        std::chrono::nanoseconds t;
        duration operator-(const time_point& o) const { return t - o.t; }
    };
    static time_point now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return {std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec)};
    }
};

namespace {

constexpr int kWidth = 1280, kHeight = 720;

std::unique_ptr<Engine> startRun(int n) {
    auto engine = std::make_unique<Engine>(EngineConfig{.echoLog = false});
    registerAllTypes(engine->registry());
    AppOptions o;
    o.storePath = ":memory:";
    o.scenePath = std::string(TW_SOURCE_DIR) + "/content/scenes/main.json";
    installModules(*engine, o);
    engine->module<ProgressStore>().setInt("Round", 1);
    engine->module<ProgressStore>().setInt("Round2", 1);
    loadSceneFile(*engine, o.scenePath);
    engine->frame(1.0 / 60);
    auto& router = engine->module<PointerRouter>();
    if (SceneObject* play = engine->scene().findByPath("/Canvas/Menu/Buttons/Play")) router.click(*play);
    engine->frame(1.0 / 60);
    if (SceneObject* b = engine->scene().findByPath("/Canvas/LevelPanel/Level" + std::to_string(n))) router.click(*b);
    for (int i = 0; i < 120; ++i) engine->frame(1.0 / 60);
    return engine;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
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

} // namespace

int main(int argc, char** argv) {
    try {
        const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
        char folderName[] = "/tmp/tw-bench-shot-XXXXXX";
        if (!::mkdtemp(folderName)) throw std::runtime_error("mkdtemp failed");
        const fs::path folder = folderName;
        std::printf("landscape  screenshot_ms  draw_ms  IMG_SavePNG_ms (bytes)  encoder_ms (bytes)  same_pixels\n");
        bool allSame = true;
        for (int n = 1; n <= 4; ++n) {
            auto engine = startRun(n);
            const RenderOptions options = defaultRenderOptions(*engine, TW_SOURCE_DIR "/content/scenes");
            ScreenshotWriter writer(*engine, options, kWidth, kHeight);
            SoftwareFrame frame(kWidth, kHeight, options, engine->log());
            std::vector<double> shot, draw, before, after;
            std::uintmax_t beforeBytes = 0, afterBytes = 0;
            bool same = true;
            for (int r = 0; r < rounds; ++r) {
                engine->frame(1.0 / 60);
                const std::string shotPath = (folder / "shot.png").string();
                auto t0 = Clock::now();
                writer.write(shotPath); // what --screenshot does: draw, encode, write
                shot.push_back(ms(Clock::now() - t0));

                t0 = Clock::now();
                frame.draw(*engine);
                draw.push_back(ms(Clock::now() - t0));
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
                writeOutputFile("screenshot", newPath, encodePng(argb.data(), kWidth, kHeight, kWidth * 4));
                after.push_back(ms(Clock::now() - t0));
                SDL_FreeSurface(surface);
                beforeBytes = fs::file_size(oldPath);
                afterBytes = fs::file_size(newPath);
                if (r == 0) same = decoded(oldPath) == decoded(newPath) && decoded(newPath) == argb;
            }
            allSame = allSame && same;
            std::printf("%9d  %13.1f  %7.1f  %14.1f (%7ju)  %10.1f (%7ju)  %s\n", n, median(shot), median(draw),
                        median(before), beforeBytes, median(after), afterBytes, same ? "yes" : "NO");
        }
        fs::remove_all(folder);
        std::printf("medians of %d rounds; goal: the screenshot under 15 ms\n", rounds);
        return allSame ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_screenshot: %s\n", e.what());
        return 1;
    }
}
