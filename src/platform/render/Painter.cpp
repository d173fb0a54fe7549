#include "platform/render/Painter.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {
Uint8 channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }
} // namespace

SDL_Color toSdl(Color c, float alpha) { return {channel(c.r), channel(c.g), channel(c.b), channel(c.a * alpha)}; }

Painter::Painter(SDL_Renderer* renderer) : renderer_(renderer) {
    SDL_RendererInfo info{};
    int w = 0;
    if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) &&
        SDL_GetRendererOutputSize(renderer_, &w, &outputHeight_) == 0)
        rowFill_ = true;
}

void Painter::clear(Color color) {
    rows_.clear();
    vertices_.clear();
    const SDL_Color c = toSdl(color);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
    SDL_RenderClear(renderer_);
}

void Painter::triangles(const std::vector<ColoredPoint>& pixels, float alpha) {
    const std::size_t whole = pixels.size() / 3 * 3;
    for (std::size_t t = 0; t < whole; t += 3) {
        SDL_Color colors[3];
        for (int k = 0; k < 3; ++k) colors[k] = toSdl(pixels[t + k].color, alpha);
        auto same = [](SDL_Color x, SDL_Color y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; };
        if (rowFill_ && same(colors[0], colors[1]) && same(colors[0], colors[2])) {
            if (colors[0].a == 0) continue;
            flushVertices();
            if (!rows_.empty() && !same(rowColor_, colors[0])) flushRows();
            rowColor_ = colors[0];
            fillRows(pixels[t], pixels[t + 1], pixels[t + 2], colors[0]);
            continue;
        }
        flushRows();
        for (int k = 0; k < 3; ++k) {
            SDL_Vertex v{};
            v.position = {pixels[t + k].pos.x, pixels[t + k].pos.y};
            v.color = colors[k];
            opaque_ = opaque_ && v.color.a == 255;
            vertices_.push_back(v);
        }
    }
}

void Painter::fillRows(const ColoredPoint& pa, const ColoredPoint& pb, const ColoredPoint& pc, SDL_Color) {
    Vec2 a = pa.pos, b = pb.pos, c = pc.pos;
    if (b.y < a.y) std::swap(a, b);
    if (c.y < a.y) std::swap(a, c);
    if (c.y < b.y) std::swap(b, c);
    if (c.y - a.y < 1e-6f) return;
    // Rows whose pixel centre y + 0.5 lies in [a.y, c.y), kept on the output.
    const int first = std::max(0, static_cast<int>(std::ceil(a.y - 0.5f)));
    const int last = std::min(outputHeight_ - 1, static_cast<int>(std::ceil(c.y - 0.5f)) - 1);
    auto xAt = [](Vec2 p, Vec2 q, float y) { return p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y); };
    for (int row = first; row <= last; ++row) {
        const float y = static_cast<float>(row) + 0.5f;
        const float x1 = xAt(a, c, y);
        const float x2 =
            (y < b.y) ? (b.y - a.y > 1e-6f ? xAt(a, b, y) : b.x) : (c.y - b.y > 1e-6f ? xAt(b, c, y) : b.x);
        const float left = std::min(x1, x2), right = std::max(x1, x2);
        // Pixels whose centre x + 0.5 lies in [left, right).
        const int from = static_cast<int>(std::ceil(left - 0.5f));
        const int to = static_cast<int>(std::ceil(right - 0.5f));
        if (to > from) rows_.push_back({from, row, to - from, 1});
    }
}

void Painter::flushRows() {
    if (rows_.empty()) return;
    SDL_SetRenderDrawBlendMode(renderer_, rowColor_.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, rowColor_.r, rowColor_.g, rowColor_.b, rowColor_.a);
    SDL_RenderFillRects(renderer_, rows_.data(), static_cast<int>(rows_.size()));
    rows_.clear();
}

void Painter::texture(SDL_Texture* texture, const SDL_FRect& dst, Color tint) {
    flush();
    if (!texture) return;
    const SDL_Color c = toSdl(tint);
    SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(texture, c.a);
    SDL_RenderCopyF(renderer_, texture, nullptr, &dst);
}

void Painter::flush() {
    flushRows();
    flushVertices();
}

void Painter::flushVertices() {
    if (vertices_.empty()) return;
    SDL_SetRenderDrawBlendMode(renderer_, opaque_ ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()), nullptr, 0);
    vertices_.clear();
    opaque_ = true;
}

void Painter::rect(const SDL_FRect& r, Color color, float alpha) {
    flush();
    const SDL_Color c = toSdl(color, alpha);
    if (c.a == 0) return;
    SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    // Rounded edges, not a truncated corner and size: a rectangle that ends on the picture's last row or
    // column fills it.
    const float x0 = std::round(r.x), y0 = std::round(r.y);
    const SDL_FRect whole{x0, y0, std::round(r.x + r.w) - x0, std::round(r.y + r.h) - y0};
    SDL_RenderFillRectF(renderer_, &whole);
}

void Painter::verticalGradient(const SDL_FRect& r, Color top, Color bottom, float alpha) {
    if (top == bottom) return rect(r, top, alpha);
    flush();
    // One band per two pixel rows: no visible steps, few fills.
    const int bands = std::clamp(static_cast<int>(r.h / 2), 1, 512);
    const float step = r.h / static_cast<float>(bands);
    for (int i = 0; i < bands; ++i) {
        const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(bands);
        const Color c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t,
                      top.a + (bottom.a - top.a) * t};
        const SDL_Color sc = toSdl(c, alpha);
        if (sc.a == 0) continue;
        SDL_SetRenderDrawBlendMode(renderer_, sc.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, sc.r, sc.g, sc.b, sc.a);
        const float y0 = r.y + step * static_cast<float>(i);
        const float x0 = std::round(r.x), y1 = i + 1 == bands ? std::round(r.y + r.h) : std::floor(y0 + step);
        const SDL_FRect band{x0, std::floor(y0), std::round(r.x + r.w) - x0, y1 - std::floor(y0)};
        SDL_RenderFillRectF(renderer_, &band);
    }
}

} // namespace tw
