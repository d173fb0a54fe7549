/*
 * Loads an image file on its first request and hands out the same texture afterwards.
 */
#include "platform/render/ImageCache.h"

#include "platform/core/Log.h"
#include "platform/render/PngFile.h"

namespace tw {

ImageCache::ImageCache(SDL_Renderer* renderer, std::string folder, Log& log)
    : renderer_(renderer), folder_(std::move(folder)), log_(log) {}

ImageCache::~ImageCache() {
    // The textures belong to the renderer, so the cache must go before it does.
    for (auto& [file, t] : textures_)
        if (t) SDL_DestroyTexture(t);
}

SDL_Texture* ImageCache::get(const std::string& file) {
    auto it = textures_.find(file);
    if (it != textures_.end()) return it->second;
    // With folder "scenes", "a.png" becomes "scenes/a.png", while "/a.png" stays as it is.
    const std::string path = file.starts_with("/") || folder_.empty() ? file : folder_ + "/" + file;
    std::string error;
    SDL_Texture* t = nullptr;
    if (SDL_Surface* s = loadPng(path, error)) {
        t = SDL_CreateTextureFromSurface(renderer_, s);
        if (!t) error = SDL_GetError();
        SDL_FreeSurface(s);
    }
    if (!t) log_.warn("render: cannot load image '" + path + "': " + error);
    else SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    // Null is stored too, so a broken file is neither read nor logged again.
    textures_[file] = t;
    return t;
}

} // namespace tw
