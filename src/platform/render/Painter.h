#pragma once
#include <SDL.h>

#include <vector>

#include "platform/render/ShapeGeometry.h"

namespace tw {

// Batches coloured triangles for one SDL renderer and sends them in as few calls as it can. Pixel
// coordinates: origin at the top left, y down.
class Painter {
public:
    explicit Painter(SDL_Renderer* renderer);
    SDL_Renderer* renderer() const { return renderer_; }

    void clear(Color color);
    // Adds triangles whose points are already in pixels; `alpha` multiplies every corner's opacity.
    void triangles(const std::vector<ColoredPoint>& pixels, float alpha = 1);
    // Draws a texture stretched over `dst`, tinted; pending triangles are drawn first.
    void texture(SDL_Texture* texture, const SDL_FRect& dst, Color tint);
    // An upright rectangle in one colour, or fading from `top` to `bottom`: much cheaper than triangles on
    // the software renderer.
    void rect(const SDL_FRect& r, Color color, float alpha = 1);
    void verticalGradient(const SDL_FRect& r, Color top, Color bottom, float alpha = 1);
    void flush();

private:
    void flushVertices();
    void flushRows();
    // Adds the pixel rows a one-colour triangle covers (pixel centres inside, right and bottom edges out).
    void fillRows(const ColoredPoint& a, const ColoredPoint& b, const ColoredPoint& c, SDL_Color color);

    SDL_Renderer* renderer_;
    std::vector<SDL_Vertex> vertices_;
    bool opaque_ = true; // every pending vertex is fully opaque: drawn without blending
    // On the software renderer a one-colour triangle is filled as rows of pixels: SDL's own triangle fill
    // there works pixel by pixel and costs several times more.
    bool rowFill_ = false;
    int outputHeight_ = 0;
    std::vector<SDL_Rect> rows_;
    SDL_Color rowColor_{};
};

SDL_Color toSdl(Color c, float alpha = 1);

} // namespace tw
