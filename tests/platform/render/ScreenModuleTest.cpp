// The window's picture: drawn into its 16:9 view, with bars that carry on the picture's edges.
#include <gtest/gtest.h>

#include <SDL.h>

#include "../ui/UiFixture.h"
#include "RenderFixture.h"
#include "platform/render/ScreenModule.h"

using namespace tw;
using tw::test::rectAt;

namespace {

// A window stand-in: a software renderer on a picture in memory.
struct Window {
    SDL_Surface* surface;
    SDL_Renderer* renderer;
    Window(int w, int h)
        : surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)),
          renderer(SDL_CreateSoftwareRenderer(surface)) {}
    ~Window() {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    std::uint32_t at(int x, int y) const {
        const auto* row =
            static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xffffffu;
    }
};

} // namespace

TEST(ScreenModule, TheViewKeepsItsShapeAndTheBarsCarryOnItsEdges) {
    tw::test::RenderFixture f;
    // Red sky over a blue ground, a green post at the left edge, a white one at the right.
    f.load(R"({"objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [
        {"name": "Sky", "components": [)" +
           rectAt(0, 540, 1920, 540) + R"(, {"type": "Image", "color": "#ff0000"}]},
        {"name": "Ground", "components": [)" +
           rectAt(0, 0, 1920, 540) + R"(, {"type": "Image", "color": "#0000ff"}]},
        {"name": "Left", "components": [)" +
           rectAt(0, 0, 60, 300) + R"(, {"type": "Image", "color": "#00ff00"}]},
        {"name": "Right", "components": [)" +
           rectAt(1860, 0, 60, 300) + R"(, {"type": "Image", "color": "#ffffff"}]}]}]})");
    ScreenModule& screen = f.engine.addModule(std::make_unique<ScreenModule>(f.engine));
    struct Case {
        int w, h;
        SDL_Rect view;
    } cases[] = {{400, 300, {0, 37, 400, 225}},
                 {500, 200, {72, 0, 356, 200}},
                 {320, 180, {0, 0, 320, 180}},
                 {326, 180, {3, 0, 320, 180}}}; // bars of a few pixels: drawn straight, the clear colour
    for (const Case& c : cases) {
        Window win(c.w, c.h);
        ASSERT_TRUE(win.renderer) << SDL_GetError();
        screen.attach(win.renderer,
                      RenderOptions{.fontPath = "", .findFont = {}, .imageFolder = "", .background = {0, 0, 0, 1}});
        screen.renderPhase();
        const SDL_Rect& v = screen.view();
        EXPECT_TRUE(v.x == c.view.x && v.y == c.view.y && v.w == c.view.w && v.h == c.view.h)
            << c.w << " x " << c.h << ": " << v.x << ", " << v.y << ", " << v.w << " x " << v.h;
        // The whole view: sky above the middle, ground below it, both posts at the view's own edges.
        EXPECT_EQ(win.at(v.x + v.w / 2, v.y + v.h / 4), 0xff0000u);
        EXPECT_EQ(win.at(v.x + v.w / 2, v.y + v.h * 3 / 4), 0x0000ffu);
        EXPECT_EQ(win.at(v.x + 1, v.y + v.h - 2), 0x00ff00u);
        EXPECT_EQ(win.at(v.x + v.w - 2, v.y + v.h - 2), 0xffffffu);
        // Bars above and below take the sky and the ground; bars at the sides take the edge columns.
        if (v.y > 0) {
            EXPECT_EQ(win.at(c.w / 2, 2), 0xff0000u);
            EXPECT_EQ(win.at(c.w / 2, c.h - 2), 0x0000ffu);
        }
        if (v.x > 0 && v.x <= 4) {
            EXPECT_EQ(win.at(0, v.y + 5), 0u);
            EXPECT_EQ(win.at(c.w - 1, c.h - 2), 0u);
        } else if (v.x > 0) {
            EXPECT_EQ(win.at(2, v.y + 5), 0xff0000u);
            EXPECT_EQ(win.at(2, c.h - 2), 0x00ff00u);
            EXPECT_EQ(win.at(c.w - 2, c.h - 2), 0xffffffu);
        }
        screen.detach();
    }
}
