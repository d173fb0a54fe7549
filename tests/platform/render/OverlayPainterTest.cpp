/*
 * Paints the service overlay onto a small in-memory SDL surface and samples single pixels to see
 * what it covered. The same white picture is used first with the overlay closed and then with a
 * leaderboard open, so any change comes from the overlay's own drawing.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/render/OverlayPainter.h"
#include "platform/render/Painter.h"
#include "platform/render/TextCache.h"
#include "platform/ui/ServiceOverlay.h"

using namespace tw;

namespace {

struct Surface {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 320, 180, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ~Surface() {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    // Takes fractions of the surface, not pixels: (0.5, 0.5) reads pixel (160, 90). The pitch is
    // in bytes and is divided by 4 to step in 32-bit words.
    std::uint32_t pixel(float fx, float fy) const {
        const int x = static_cast<int>(fx * surface->w), y = static_cast<int>(fy * surface->h);
        return static_cast<const std::uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x] & 0xffffff;
    }
};

} // namespace

TEST(OverlayPainter, DrawsTheOpenScreenAndItsButtonOverTheFrameAndNothingWhenClosed) {
    Surface c;
    ASSERT_NE(c.renderer, nullptr);
    Log log;
    log.setEcho(false);
    TextCache text(c.renderer, "", log); // no font: only the shapes
    Painter painter(c.renderer);
    Time time;
    ServiceOverlay overlay(time);

    painter.clear(Color{1, 1, 1, 1});
    drawServiceOverlay(overlay, painter, text, 320, 180);
    EXPECT_EQ(c.pixel(0.5f, 0.5f), 0xffffffu) << "closed: nothing drawn";

    ServiceScreen s;
    s.kind = ServiceScreen::Kind::Leaderboard;
    s.title = "The most nimble bouncer";
    overlay.show(s);
    drawServiceOverlay(overlay, painter, text, 320, 180);
    // Sampled near the left edge; red must fall from 0xff on white to below 0x40.
    const std::uint32_t backdrop = c.pixel(0.1f, 0.5f);
    EXPECT_LT((backdrop >> 16) & 0xff, 0x40u) << std::hex << backdrop;
    const auto b = ServiceOverlay::kButton;
    const std::uint32_t button = c.pixel(b.x + b.w / 2, b.y + b.h / 2);
    EXPECT_EQ(button, 0xff8c42u) << std::hex << button;
}
