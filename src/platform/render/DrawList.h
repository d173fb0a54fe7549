#pragma once
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace tw {

// The corners of a one-colour triangle in the order its rows are worked out from: by y, ties kept.
inline void sortByY(Vec2& a, Vec2& b, Vec2& c) {
    if (b.y < a.y) std::swap(a, b);
    if (c.y < a.y) std::swap(a, c);
    if (c.y < b.y) std::swap(b, c);
}

// A float kept inside [lo, hi] before it becomes an int: not a number gives lo, never an undefined conversion.
inline float within(float v, float lo, float hi) { return std::fmin(std::fmax(v, lo), hi); }

// Calls span(row, from, to) for each pixel row in [firstRow, lastRow] that the triangle a, b, c (sorted by
// sortByY) covers: pixel centres inside, right and bottom edges out; pixels [from, to) of the row. A row's
// span depends on the row alone, so any range of rows gives the same spans for the rows it shares.
template <class Span>
void triangleRows(Vec2 a, Vec2 b, Vec2 c, int firstRow, int lastRow, Span&& span) {
    if (c.y - a.y < 1e-6f) return;
    // Rows whose pixel centre y + 0.5 lies in [a.y, c.y). Clamped before the conversion: a far corner gives
    // no row outside the range anyway.
    const float lo = static_cast<float>(firstRow), hi = static_cast<float>(lastRow) + 1;
    const int first = static_cast<int>(within(std::ceil(a.y - 0.5f), lo, hi));
    const int last = static_cast<int>(within(std::ceil(c.y - 0.5f), lo, hi)) - 1;
    auto xAt = [](Vec2 p, Vec2 q, float y) { return p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y); };
    constexpr float kFar = 1 << 30;
    for (int row = first; row <= last; ++row) {
        const float y = static_cast<float>(row) + 0.5f;
        const float x1 = xAt(a, c, y);
        const float x2 =
            (y < b.y) ? (b.y - a.y > 1e-6f ? xAt(a, b, y) : b.x) : (c.y - b.y > 1e-6f ? xAt(b, c, y) : b.x);
        const float left = std::min(x1, x2), right = std::max(x1, x2);
        // Pixels whose centre x + 0.5 lies in [left, right).
        const int from = static_cast<int>(within(std::ceil(left - 0.5f), -kFar, kFar));
        const int to = static_cast<int>(within(std::ceil(right - 0.5f), -kFar, kFar));
        if (to > from) span(row, from, to);
    }
}

// What a Painter drew in one picture, kept in order to be drawn later: by SDL (play), or in bands by
// BandRasteriser. Positions are stored as SDL's software renderer keeps them (whole pixels taken from the
// float positions the same way), so both give the same pixels.
class DrawList {
public:
    enum class Kind : std::uint8_t { Clear, Rects, Triangles, Geometry, Texture, Clip };
    struct Command {
        Kind kind;
        SDL_BlendMode blend = SDL_BLENDMODE_NONE;
        SDL_Color color{};       // Clear, Rects, Triangles; for Texture its colour and alpha modulation
        std::uint32_t first = 0; // into rects(), corners() or vertices()
        std::uint32_t count = 0; // rectangles, triangles or vertices
        int top = 0, bottom = 0; // the rows [top, bottom) it may touch (not for Triangles)
        float lo = 0, hi = 0;    // Triangles: the least and greatest y of their corners
        SDL_Rect rect{};         // Texture: where, in whole pixels; Clip: the clip when `on`
        SDL_FRect area{};        // Texture: where, as asked
        bool on = false;         // Clip: a clip is set (else it is lifted); Texture: it is drawn at all
        SDL_Texture* texture = nullptr;
        const SDL_Surface* pixels = nullptr; // Texture: the picture's own pixels when it has them
    };

    // Empties the list for a picture of width × height pixels.
    void reset(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }

    void clear(SDL_Color color);
    // A rectangle as SDL_RenderFillRectF takes it, in one colour.
    void rect(const SDL_FRect& r, SDL_Color color, SDL_BlendMode blend);
    // A one-colour triangle; runs of triangles in one colour share a command.
    void triangle(Vec2 a, Vec2 b, Vec2 c, SDL_Color color);
    void geometry(const std::vector<SDL_Vertex>& vertices, SDL_BlendMode blend);
    // A texture stretched over `dst`; `pixels`, when given, is a copy of its pixels.
    void texture(SDL_Texture* texture, const SDL_Surface* pixels, const SDL_FRect& dst, SDL_Color modulation);
    void clip(const SDL_Rect* r);

    const std::vector<Command>& commands() const { return commands_; }
    const std::vector<SDL_Rect>& rects() const { return rects_; }
    // Three corners per triangle, each triangle sorted by sortByY.
    const std::vector<Vec2>& corners() const { return corners_; }
    const std::vector<SDL_Vertex>& vertices() const { return vertices_; }

    // True when a command needs SDL's renderer on the whole picture (a stretched texture or one without its
    // pixels, a blend mode other than none and blend): then only play() draws the list.
    bool needsSdl() const { return needsSdl_; }
    // True when the list has triangles of several colours (Geometry), which SDL's triangle fill draws.
    bool hasGeometry() const { return hasGeometry_; }
    // Draws the list on `renderer` in order, with the calls a Painter makes when it draws directly.
    void play(SDL_Renderer* renderer) const;

private:
    Command& add(Kind kind);
    int width_ = 0, height_ = 0;
    std::vector<Command> commands_;
    std::vector<SDL_Rect> rects_;
    std::vector<Vec2> corners_;
    std::vector<SDL_Vertex> vertices_;
    bool needsSdl_ = false;
    bool hasGeometry_ = false;
};

} // namespace tw
