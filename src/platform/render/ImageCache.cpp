#include "platform/render/ImageCache.h"

#include <SDL_image.h>

#include "platform/core/Log.h"

namespace tw {

ImageCache::ImageCache(SDL_Renderer* renderer, std::string folder, Log& log)
    : renderer_(renderer), folder_(std::move(folder)), log_(log) {
    IMG_Init(IMG_INIT_PNG);
}

ImageCache::~ImageCache() {
    for (auto& [file, t] : textures_)
        if (t) SDL_DestroyTexture(t);
}

SDL_Texture* ImageCache::get(const std::string& file) {
    auto it = textures_.find(file);
    if (it != textures_.end()) return it->second;
    const std::string path = file.starts_with("/") || folder_.empty() ? file : folder_ + "/" + file;
    SDL_Texture* t = IMG_LoadTexture(renderer_, path.c_str());
    if (!t) log_.write("render: cannot load image '" + path + "': " + IMG_GetError());
    else SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    textures_[file] = t;
    return t;
}

} // namespace tw
