// Software renderer frame time at 1280 × 720 for each landscape (goal: at most 3 ms), beside its peers in the
// same run: the same picture drawn in bands on one thread, wholly by SDL's software renderer (as before the
// bands), and the same triangles drawn by OpenGL on an offscreen display (llvmpipe on a machine without a
// graphics card, on all its threads), and the headless simulation of the same runs without drawing. Each
// landscape is played for 5 s first, with the obstacles that stand at the start hidden so that the character
// is still running.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/AllTypes.h"
#include "app/Modules.h"
#include "app/OpenedGame.h"
#include "platform/core/Engine.h"
#include "platform/data/SceneLoader.h"
#include "platform/render/FrameRenderer.h"
#include "platform/render/SoftwareFrame.h"
#include "platform/store/ProgressStore.h"
#include "platform/ui/PointerRouter.h"

using namespace tw;

namespace {

constexpr int kWidth = 1280, kHeight = 720;

const std::vector<std::vector<std::string>> kHidden = {
    {"/Scene1/Mace", "/Scene1/Spike", "/Scene1/Rock"}, {}, {}, {"/Scene4/Cactus"}};

// The game with a run of landscape `n` (1..4) under way.
std::unique_ptr<Engine> startRun(int n) {
    auto engine = openedGame(std::string(TW_SOURCE_DIR) + "/content/scenes/main.json");
    engine->frame(1.0 / 60);
    for (const std::string& path : kHidden[static_cast<std::size_t>(n - 1)])
        if (SceneObject* obj = engine->scene().findByPath(path)) obj->setActive(false);
    auto& router = engine->module<PointerRouter>();
    if (SceneObject* play = engine->scene().findByPath("/Canvas/Menu/Buttons/Play")) router.click(*play);
    engine->frame(1.0 / 60);
    const std::string level = "/Canvas/LevelPanel/Level" + std::to_string(n);
    if (SceneObject* button = engine->scene().findByPath(level)) router.click(*button);
    engine->frame(1.0 / 60);
    if (SceneObject* root = engine->scene().findByPath("/Scene" + std::to_string(n)); !root || !root->activeSelf())
        throw std::runtime_error("landscape " + std::to_string(n) + " did not start");
    for (int i = 0; i < 300; ++i) engine->frame(1.0 / 60);
    return engine;
}

void drawSoftware(benchmark::State& state, int threads, bool bands, const char* how) {
    const int n = static_cast<int>(state.range(0));
    auto engine = startRun(n);
    RenderOptions options = defaultRenderOptions(*engine, TW_SOURCE_DIR "/content/scenes");
    options.threads = threads;
    options.bands = bands;
    SoftwareFrame frame(kWidth, kHeight, options, engine->log());
    for (auto _ : state) {
        engine->frame(1.0 / 60);
        frame.draw(*engine);
        benchmark::ClobberMemory();
    }
    state.counters["shapes"] = static_cast<double>(frame.renderer().worldShapesDrawn());
    state.SetLabel("landscape " + std::to_string(n) + ", frame + draw at 1280x720, " + how +
                   (frame.drewInBands() || !bands ? "" : " (drawn by SDL: the frame needs it)"));
}

void renderLandscape(benchmark::State& state) { drawSoftware(state, 0, true, "bands on the machine's threads"); }
void renderLandscapeOneThread(benchmark::State& state) { drawSoftware(state, 1, true, "bands on one thread"); }
void renderLandscapeSdl(benchmark::State& state) { drawSoftware(state, 1, false, "SDL's software renderer"); }

// The peer: SDL's OpenGL renderer on an offscreen display draws the same triangles into a 1280 × 720
// texture; reading one pixel back waits until the picture is finished.
void renderLandscapeOpenGl(benchmark::State& state) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return state.SkipWithError("no offscreen display");
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_Renderer* gl = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    SDL_Texture* target =
        gl ? SDL_CreateTexture(gl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kWidth, kHeight) : nullptr;
    if (!target || SDL_SetRenderTarget(gl, target) != 0) {
        if (gl) SDL_DestroyRenderer(gl);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return state.SkipWithError("no OpenGL renderer on the offscreen display");
    }
    const int n = static_cast<int>(state.range(0));
    {
        auto engine = startRun(n);
        FrameRenderer frame(gl, defaultRenderOptions(*engine, TW_SOURCE_DIR "/content/scenes"), engine->log());
        std::uint32_t pixel = 0;
        const SDL_Rect one{kWidth / 2, kHeight / 2, 1, 1};
        for (auto _ : state) {
            engine->frame(1.0 / 60);
            frame.draw(*engine, kWidth, kHeight);
            SDL_RenderReadPixels(gl, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
            benchmark::DoNotOptimize(pixel);
        }
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(gl, &info);
        using GetString = const unsigned char* (*)(unsigned);
        auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        const unsigned char* name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
        state.SetLabel("landscape " + std::to_string(n) + ", frame + draw at 1280x720, " + info.name + " on " +
                       (name ? reinterpret_cast<const char*>(name) : "?"));
    }
    SDL_DestroyTexture(target);
    SDL_DestroyRenderer(gl);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void simulateLandscape(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto engine = startRun(n);
    for (auto _ : state) engine->frame(1.0 / 60);
    state.counters["timeScale"] = engine->time().timeScale();
    state.SetLabel("landscape " + std::to_string(n) + ", headless frame, no drawing");
}

} // namespace

BENCHMARK(renderLandscape)->DenseRange(1, 4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(renderLandscapeOneThread)->DenseRange(1, 4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(renderLandscapeSdl)->DenseRange(1, 4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(renderLandscapeOpenGl)->DenseRange(1, 4)->UseRealTime()->Unit(benchmark::kMillisecond);
// 2000 frames: half a minute of a run, long before the character meets what the pictures leave out.
BENCHMARK(simulateLandscape)->DenseRange(1, 4)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
