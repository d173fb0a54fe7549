#pragma once
#include <SDL.h>

#include <vector>

#include "platform/render/ShapeGeometry.h"

namespace tw {

class DrawList;

// Batches coloured triangles for one SDL renderer and sends them in as few calls as it can, or keeps them
// in a DrawList to be drawn later. Pixel coordinates: origin at the top left, y down.
class Painter {
public:
    explicit Painter(SDL_Renderer* renderer);
    // Keeps what it draws in `list` (for a picture the size the list was reset to) instead of drawing it;
    // `renderer` still makes the textures.
    Painter(SDL_Renderer* renderer, DrawList& list);
    // Takes the renderer's output size again (its target may have changed since the last picture).
    void begin();

    void clear(Color color);
    // Adds triangles whose points are already in pixels; `alpha` multiplies every corner's opacity.
    void triangles(const std::vector<ColoredPoint>& pixels, float alpha = 1);
    // Draws a texture stretched over `dst`, tinted; pending triangles are drawn first. `pixels`, when
    // given, holds the texture's own pixels (an ARGB8888 copy), which a DrawList drawn in bands needs.
    void texture(SDL_Texture* texture, const SDL_FRect& dst, Color tint, const SDL_Surface* pixels = nullptr);
    // An upright rectangle in one colour, or fading from `top` to `bottom`: much cheaper than triangles on
    // the software renderer.
    void rect(const SDL_FRect& r, Color color, float alpha = 1);
    void verticalGradient(const SDL_FRect& r, Color top, Color bottom, float alpha = 1);
    // Keeps later drawing inside `r` (pixels), or anywhere with nullptr.
    void setClip(const SDL_Rect* r);
    void flush();

private:
    void flushVertices();
    void flushRows();
    void fillRect(const SDL_FRect& r, SDL_Color c);
    // Adds the pixel rows a one-colour triangle covers (pixel centres inside, right and bottom edges out).
    void fillRows(const ColoredPoint& a, const ColoredPoint& b, const ColoredPoint& c);

    SDL_Renderer* renderer_;
    DrawList* list_ = nullptr;
    std::vector<SDL_Vertex> vertices_;
    bool opaque_ = true; // every pending vertex is fully opaque: drawn without blending
    // On the software renderer a one-colour triangle is filled as rows of pixels: SDL's own triangle fill
    // there works pixel by pixel and costs several times more.
    bool rowFill_ = false;
    int outputHeight_ = 0;
    std::vector<SDL_Rect> rows_;
    SDL_Color rowColor_{};
    bool haveLast_ = false; // the last corner colour converted, and what it gave
    Color lastColor_;
    float lastAlpha_ = 1;
    SDL_Color lastSdl_{};
};

SDL_Color toSdl(Color c, float alpha = 1);

} // namespace tw
