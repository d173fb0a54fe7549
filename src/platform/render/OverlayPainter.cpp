/*
 * Paints the notice strip and the service screen in output pixels, over what the painter has
 * already been given. Sizes are fractions of the picture's width or height, with a minimum for
 * text. Both functions queue coloured shapes first and then text, which lands on top because
 * drawing a texture sends the pending triangles out before it.
 */
#include "platform/render/OverlayPainter.h"

#include <algorithm>
#include <vector>

#include "platform/render/Painter.h"
#include "platform/render/ShapeGeometry.h"
#include "platform/render/TextCache.h"
#include "platform/ui/ServiceOverlay.h"

namespace tw {

namespace {

void fill(Painter& painter, Outline outline, float x, float y, float w, float h, Color color) {
    std::vector<ColoredPoint> points;
    OutlineSpec shape;
    shape.outline = outline;
    shape.min = {x, y};
    shape.max = {x + w, y + h};
    shape.color = color;
    fillOutline(shape, points);
    painter.triangles(points);
}

// Centred on x, top at y; returns the height drawn.
float line(Painter& painter, TextCache& text, const std::string& s, int size, float x, float y, int wrap) {
    TextCache::Text t = text.get(s, size, wrap, "center");
    // Without a texture the text size stands in for the height, so the caller's y still moves on.
    if (!t.texture) return static_cast<float>(size);
    const SDL_FRect dst{x - t.width / 2.0f, y, static_cast<float>(t.width), static_cast<float>(t.height)};
    painter.texture(t.texture, dst, Color{}, t.pixels);
    return static_cast<float>(t.height);
}

} // namespace

void drawNotice(const std::string& notice, Painter& painter, TextCache& text, int width, int height) {
    if (notice.empty()) return;
    const float w = static_cast<float>(width);
    // At height 720 the text is 24 pixels, the strip 43.2 high and the text's top at 9.6.
    const int size = std::max(10, height / 30);
    fill(painter, Outline::Rect, 0, 0, w, size * 1.8f, Color{0.45f, 0.08f, 0.06f, 0.9f});
    line(painter, text, notice, size, w / 2, size * 0.4f, static_cast<int>(w * 0.96f));
    painter.flush();
}

void drawServiceOverlay(const ServiceOverlay& overlay, Painter& painter, TextCache& text, int width, int height) {
    if (!overlay.open()) return;
    const ServiceScreen& s = overlay.screen();
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const bool video = s.kind == ServiceScreen::Kind::Video;
    // A video hides the game completely; other screens let 8 percent of it show through.
    fill(painter, Outline::Rect, 0, 0, w, h, video ? Color{0, 0, 0, 1} : Color{0.05f, 0.07f, 0.12f, 0.92f});

    const int titleSize = std::max(12, height / 14);
    const int lineSize = std::max(10, height / 24);
    // At height 720 the title is 51 pixels and starts at y = 72; what follows starts below the
    // height really drawn, wrapped rows included.
    float y = h * 0.10f;
    y += line(painter, text, s.title, titleSize, w / 2, y, static_cast<int>(w * 0.9f)) + h * 0.04f;
    for (const std::string& l : s.lines)
        y += line(painter, text, l, lineSize, w / 2, y, static_cast<int>(w * 0.9f)) + h * 0.01f;

    const auto b = ServiceOverlay::kButton;
    fill(painter, Outline::RoundRect, b.x * w, b.y * h, b.w * w, b.h * h, Color{1.0f, 0.55f, 0.26f, 1});
    const int buttonSize = std::max(10, static_cast<int>(b.h * h * 0.45f));
    // The label's top lies 0.6 of its size above the button's middle; wrap 0 keeps it from being
    // wrapped.
    line(painter, text, s.button, buttonSize, (b.x + b.w / 2) * w, (b.y + b.h / 2) * h - buttonSize * 0.6f, 0);
    painter.flush();
}

} // namespace tw
