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
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()), nullptr, 0);
    vertices_.clear();
}

} // namespace tw
