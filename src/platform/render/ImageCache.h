#pragma once
#include <SDL.h>

#include <map>
#include <string>

namespace tw {

class Log;

// PNG pictures named by sprites, loaded once per renderer. A file is looked up relative to `folder`
// (the scene files' folder) unless its name is absolute; one that cannot be read is logged once and
// drawn as nothing.
class ImageCache {
public:
    ImageCache(SDL_Renderer* renderer, std::string folder, Log& log);
    ~ImageCache();
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    SDL_Texture* get(const std::string& file);

private:
    SDL_Renderer* renderer_;
    std::string folder_;
    Log& log_;
    std::map<std::string, SDL_Texture*> textures_;
};

} // namespace tw
