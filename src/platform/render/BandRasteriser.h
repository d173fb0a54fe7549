#pragma once
#include <SDL.h>

#include <vector>

#include "platform/render/DrawList.h"
#include "platform/render/WorkerPool.h"

namespace tw {

// Draws a DrawList into an ARGB8888 picture in horizontal bands, several at once. Each pixel gets the same
// operations in the same order, with the same arithmetic, as SDL's software renderer gives it, so the
// picture is the same as play()'s whatever the number of threads; a band small enough to stay in the
// core's cache takes all its overdraw there. Lists that need SDL itself (DrawList::needsSdl) are not drawn.
class BandRasteriser {
public:
    // `target` stays owned by the caller and must outlive this; `threads` as WorkerPool takes it.
    BandRasteriser(SDL_Surface* target, int threads);
    ~BandRasteriser();
    BandRasteriser(const BandRasteriser&) = delete;
    BandRasteriser& operator=(const BandRasteriser&) = delete;

    int threads() const { return pool_.threads(); }
    // A list comes soon: the threads get ready for it (see WorkerPool::standBy).
    void standBy() { pool_.standBy(); }
    void draw(const DrawList& list);

private:
    struct Band {
        int top, bottom;
        SDL_Surface* view;           // the band's rows of the target, for SDL's blitter
        SDL_Renderer* sdl = nullptr; // SDL's renderer on the view, for triangles of several colours
    };
    // Makes the bands' SDL renderers, each with the whole picture's coordinates.
    void makeRenderers();
    void drawBand(const DrawList& list, const Band& band) const;

    SDL_Surface* target_;
    WorkerPool pool_;
    std::vector<Band> bands_;
};

} // namespace tw
