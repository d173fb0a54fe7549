/*
 * Takes the game through its menu, level panel, four landscapes and pause screen, and at each stop
 * requires four ways of drawing the same state to agree pixel for pixel. click() moves the game on
 * by one frame, while compare() draws without stepping the engine, so all four pictures show one
 * moment. An empty string from compare() means equal; otherwise it carries the place and the path
 * that differed, which EXPECT_EQ then prints.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>

#include "app/OpenedGame.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/render/FrameRenderer.h"
#include "platform/render/SoftwareFrame.h"
#include "platform/store/ProgressStore.h"
#include "platform/ui/PointerRouter.h"

using namespace tw;

namespace {

// The real game at an odd size, drawn four ways: by a FrameRenderer straight onto SDL's software renderer
// (as a window without a graphics card draws), and by SoftwareFrames from their draw lists through SDL and
// in bands on one and on three threads.
struct BandedFrame : ::testing::Test {
    // The rows do not share out evenly among three threads: 3 × 62 = 186, which leaves one over.
    static constexpr int kWidth = 333, kHeight = 187;
    std::unique_ptr<Engine> game = openedGame();
    Engine& engine = *game;
    SDL_Surface* direct = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<FrameRenderer> straight;
    std::unique_ptr<SoftwareFrame> played, oneThread, threeThreads;

    BandedFrame() {
        const RenderOptions options = defaultRenderOptions(engine, TW_SOURCE_DIR "/content/scenes");
        direct = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        sdl = SDL_CreateSoftwareRenderer(direct);
        straight = std::make_unique<FrameRenderer>(sdl, options, engine.log());
        // Each copy departs from the common options in one field, so a mismatch points at that
        // setting alone.
        RenderOptions viaSdl = options, one = options, three = options;
        viaSdl.bands = false;
        one.threads = 1;
        three.threads = 3;
        played = std::make_unique<SoftwareFrame>(kWidth, kHeight, viaSdl, engine.log());
        oneThread = std::make_unique<SoftwareFrame>(kWidth, kHeight, one, engine.log());
        threeThreads = std::make_unique<SoftwareFrame>(kWidth, kHeight, three, engine.log());
    }
    // Members are destroyed only after this body, so the FrameRenderer is reset by hand while its
    // SDL renderer still exists. The surface goes last because that renderer draws into it.
    ~BandedFrame() override {
        straight.reset();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(direct);
    }
    SceneObject& at(const std::string& path) {
        SceneObject* o = engine.scene().findByPath(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    void click(const std::string& path) {
        // A failed ASSERT here leaves click() only; the calling test runs on. A missing path
        // throws from at() instead.
        ASSERT_EQ(engine.module<PointerRouter>().click(at(path)), "") << path;
        engine.frame(1.0 / 60);
    }
    // Draws the frame all four ways and names the first pixel where one differs from SDL's own drawing.
    std::string compare(const SceneObject* hovered = nullptr) {
        straight->draw(engine, kWidth, kHeight, false, hovered);
        SDL_RenderPresent(sdl);
        for (SoftwareFrame* f : {played.get(), oneThread.get(), threeThreads.get()}) {
            f->draw(engine, false, hovered);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    // SDL's pitch counts bytes, so the row is found on a byte pointer before it is
                    // read as 32-bit pixels.
                    const auto* row = static_cast<const std::uint8_t*>(direct->pixels) + y * direct->pitch;
                    // The mask drops the alpha byte of ARGB8888, leaving only the colour to
                    // compare.
                    const std::uint32_t want = reinterpret_cast<const std::uint32_t*>(row)[x] & 0xffffffu;
                    if (f->pixel(x, y) != want)
                        return "(" + std::to_string(x) + ", " + std::to_string(y) + ") differs, " +
                               (f == played.get()      ? "played by SDL"
                                : f == oneThread.get() ? "one thread"
                                                       : "three threads");
                }
        }
        return "";
    }
};

} // namespace

TEST_F(BandedFrame, EveryScreenComesOutAsSdlDrawsIt) {
    engine.frame(1.0 / 60);
    EXPECT_EQ(compare(&at("/Canvas/Menu/Buttons/Play")), "") << "menu";
    EXPECT_TRUE(threeThreads->drewInBands());
    click("/Canvas/Menu/Buttons/Play");
    EXPECT_EQ(compare(), "") << "landscapes in their small windows (clipped)";
    for (int n = 1; n <= 4; ++n) {
        click("/Canvas/LevelPanel/Level" + std::to_string(n));
        for (int i = 0; i < 120; ++i) engine.frame(1.0 / 60);
        EXPECT_EQ(compare(), "") << "landscape " << n;
        // A tilted camera turns the gradients: triangles of two colours, which SDL's triangle fill draws.
        SceneObject& camera = at("/Main Camera");
        // Kept so that the tilt ends before the pause screen is compared.
        const Quat upright = camera.localRotation();
        camera.setLocalRotation(eulerDegrees({0, 0, 4}));
        EXPECT_EQ(compare(), "") << "landscape " << n << ", camera tilted";
        EXPECT_TRUE(threeThreads->drawList().hasGeometry());
        EXPECT_TRUE(threeThreads->drewInBands());
        camera.setLocalRotation(upright);
        click("/Canvas/HUD/PauseMenu");
        EXPECT_EQ(compare(), "") << "pause over landscape " << n;
        // Restart and then Play bring the level panel back, which the next turn of the loop needs
        // for its Level click.
        click("/Canvas/HUD/PauseMenu/Restart");
        click("/Canvas/Menu/Buttons/Play");
    }
}
