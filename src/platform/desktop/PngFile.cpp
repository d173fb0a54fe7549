/*
 * Loads an image file into a new SDL surface, returning null with SDL_image's message in `error`
 * on failure.
 */
#include "platform/render/PngFile.h"

#include <SDL.h>
#include <SDL_image.h>

namespace tw {

SDL_Surface* loadPng(const std::string& path, std::string& error) {
    static const bool ready = (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) != 0;
    (void)ready;
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) error = IMG_GetError();
    return s;
}

} // namespace tw
