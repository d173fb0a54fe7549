/*
 * Turns shapes into SDL calls or DrawList entries, holding triangles back in two batches: pixel
 * rows of one colour, and vertices for the rest. Adding to one batch flushes the other first, so
 * at most one is pending and shapes keep the order they were given in. Rectangles, textures and
 * clip changes flush both before they act. Triangles added last stay pending until flush(), so a
 * picture has to end with it.
 */
#include "platform/render/Painter.h"

#include <algorithm>
#include <cmath>

#include "platform/render/DrawList.h"

namespace tw {

namespace {
// Clamped before the cast, so 1.2 gives 255 instead of wrapping round; 0.5 gives 127.5, rounded to
// 128.
Uint8 channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }
bool same(SDL_Color x, SDL_Color y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }
SDL_BlendMode blendFor(SDL_Color c) { return c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND; }
} // namespace

SDL_Color toSdl(Color c, float alpha) { return {channel(c.r), channel(c.g), channel(c.b), channel(c.a * alpha)}; }

Painter::Painter(SDL_Renderer* renderer) : renderer_(renderer) { begin(); }

void Painter::begin() {
    // With a list, row filling stays on as the constructor set it: it sends one-colour triangles
    // whole to the list, which needs no output height.
    if (list_) return;
    SDL_RendererInfo info{};
    int w = 0;
    // If either query fails or the renderer is not the software one, row filling is off and every
    // triangle goes out as vertices.
    rowFill_ = renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) &&
               SDL_GetRendererOutputSize(renderer_, &w, &outputHeight_) == 0;
}

Painter::Painter(SDL_Renderer* renderer, DrawList& list) : renderer_(renderer), list_(&list), rowFill_(true) {}

void Painter::clear(Color color) {
    // Pending shapes are dropped, not drawn: the clear would cover them anyway.
    rows_.clear();
    vertices_.clear();
    opaque_ = true;
    SDL_Color c = toSdl(color);
    c.a = 255;
    if (list_) return list_->clear(c);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
}

void Painter::triangles(const std::vector<ColoredPoint>& pixels, float alpha) {
    // Points beyond the last full triple are ignored: 8 points give 8 / 3 * 3 = 6, two triangles.
    const std::size_t whole = pixels.size() / 3 * 3;
    for (std::size_t t = 0; t < whole; t += 3) {
        SDL_Color colors[3];
        // Runs of triangles share a colour: converted once.
        if (!haveLast_ || !(pixels[t].color == lastColor_) || alpha != lastAlpha_) {
            haveLast_ = true;
            lastColor_ = pixels[t].color;
            lastAlpha_ = alpha;
            lastSdl_ = toSdl(lastColor_, alpha);
        }
        colors[0] = lastSdl_;
        const bool oneColor = pixels[t].color == pixels[t + 1].color && pixels[t].color == pixels[t + 2].color;
        for (int k = 1; k < 3; ++k) colors[k] = oneColor ? colors[0] : toSdl(pixels[t + k].color, alpha);
        // Compared after conversion to bytes, so corners whose float colours differ only slightly
        // still count as one colour.
        if (rowFill_ && same(colors[0], colors[1]) && same(colors[0], colors[2])) {
            if (colors[0].a == 0) continue;
            flushVertices();
            if (list_) {
                list_->triangle(pixels[t].pos, pixels[t + 1].pos, pixels[t + 2].pos, colors[0]);
                continue;
            }
            // All pending rows share rowColor_, so a new colour must send them before it replaces
            // it.
            if (!rows_.empty() && !same(rowColor_, colors[0])) flushRows();
            rowColor_ = colors[0];
            fillRows(pixels[t], pixels[t + 1], pixels[t + 2]);
            continue;
        }
        flushRows();
        for (int k = 0; k < 3; ++k) {
            SDL_Vertex v{};
            v.position = {pixels[t + k].pos.x, pixels[t + k].pos.y};
            v.color = colors[k];
            // One translucent corner makes the whole batch blend; its opaque triangles look the
            // same either way.
            opaque_ = opaque_ && v.color.a == 255;
            vertices_.push_back(v);
        }
    }
}

void Painter::fillRows(const ColoredPoint& pa, const ColoredPoint& pb, const ColoredPoint& pc) {
    Vec2 a = pa.pos, b = pb.pos, c = pc.pos;
    sortByY(a, b, c);
    // Needs the corners sorted by y. `to` is exclusive: from 3 to 7 gives a rectangle 4 pixels
    // wide and one high.
    triangleRows(a, b, c, 0, outputHeight_ - 1, [this](int row, int from, int to) {
        rows_.push_back({from, row, to - from, 1});
    });
}

void Painter::flushRows() {
    if (rows_.empty()) return;
    SDL_SetRenderDrawBlendMode(renderer_, blendFor(rowColor_));
    SDL_SetRenderDrawColor(renderer_, rowColor_.r, rowColor_.g, rowColor_.b, rowColor_.a);
    SDL_RenderFillRects(renderer_, rows_.data(), static_cast<int>(rows_.size()));
    rows_.clear();
}

void Painter::texture(SDL_Texture* texture, const SDL_FRect& dst, Color tint, const SDL_Surface* pixels) {
    flush();
    if (!texture) return;
    const SDL_Color c = toSdl(tint);
    if (list_) return list_->texture(texture, pixels, dst, c);
    SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(texture, c.a);
    SDL_RenderCopyF(renderer_, texture, nullptr, &dst);
}

void Painter::setClip(const SDL_Rect* r) {
    flush();
    if (list_) return list_->clip(r);
    SDL_RenderSetClipRect(renderer_, r);
}

void Painter::flush() {
    flushRows();
    flushVertices();
}

void Painter::flushVertices() {
    if (vertices_.empty()) return;
    // Must be chosen before the reset below, which lets the next batch start out as opaque again.
    const SDL_BlendMode blend = opaque_ ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    if (list_) {
        list_->geometry(vertices_, blend);
    } else {
        SDL_SetRenderDrawBlendMode(renderer_, blend);
        SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()), nullptr, 0);
    }
    vertices_.clear();
    opaque_ = true;
}

void Painter::fillRect(const SDL_FRect& r, SDL_Color c) {
    if (list_) return list_->rect(r, c, blendFor(c));
    SDL_SetRenderDrawBlendMode(renderer_, blendFor(c));
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderFillRectF(renderer_, &r);
}

void Painter::rect(const SDL_FRect& r, Color color, float alpha) {
    flush();
    const SDL_Color c = toSdl(color, alpha);
    if (c.a == 0) return;
    // Rounded edges, not a truncated corner and size: a rectangle that ends on the picture's last row or
    // column fills it.
    const float x0 = std::round(r.x), y0 = std::round(r.y);
    fillRect({x0, y0, std::round(r.x + r.w) - x0, std::round(r.y + r.h) - y0}, c);
}

void Painter::verticalGradient(const SDL_FRect& r, Color top, Color bottom, float alpha) {
    if (top == bottom) return rect(r, top, alpha);
    flush();
    // One band per two pixel rows: no visible steps, few fills.
    const int bands = std::clamp(static_cast<int>(r.h / 2), 1, 512);
    const float step = r.h / static_cast<float>(bands);
    for (int i = 0; i < bands; ++i) {
        // The colour is taken at the band's middle: 4 bands give t = 0.125, 0.375, 0.625 and
        // 0.875, so neither end colour is used exactly.
        const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(bands);
        const Color c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t,
                      top.a + (bottom.a - top.a) * t};
        const SDL_Color sc = toSdl(c, alpha);
        if (sc.a == 0) continue;
        const float y0 = r.y + step * static_cast<float>(i);
        // Inner edges are floored so that neighbours share them, as a gap or a row blended twice
        // would show. For y 10 and height 5 there are 2 bands of step 2.5: rows 10 to 12, then 12
        // to 15.
        const float x0 = std::round(r.x), y1 = i + 1 == bands ? std::round(r.y + r.h) : std::floor(y0 + step);
        fillRect({x0, std::floor(y0), std::round(r.x + r.w) - x0, y1 - std::floor(y0)}, sc);
    }
}

} // namespace tw
