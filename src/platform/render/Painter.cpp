#include "platform/render/Painter.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {
Uint8 channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }
} // namespace

SDL_Color toSdl(Color c, float alpha) { return {channel(c.r), channel(c.g), channel(c.b), channel(c.a * alpha)}; }

void Painter::clear(Color color) {
    vertices_.clear();
    const SDL_Color c = toSdl(color);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
    SDL_RenderClear(renderer_);
}

void Painter::triangles(const std::vector<ColoredPoint>& pixels, float alpha) {
    const std::size_t whole = pixels.size() / 3 * 3;
    for (std::size_t i = 0; i < whole; ++i) {
        SDL_Vertex v{};
        v.position = {pixels[i].pos.x, pixels[i].pos.y};
        v.color = toSdl(pixels[i].color, alpha);
        opaque_ = opaque_ && v.color.a == 255;
        vertices_.push_back(v);
    }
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
    SDL_RenderFillRectF(renderer_, &r);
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
        const SDL_FRect band{r.x, std::floor(y0), r.w, std::floor(y0 + step) - std::floor(y0)};
        SDL_RenderFillRectF(renderer_, &band);
    }
}

} // namespace tw
