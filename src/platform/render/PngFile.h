#pragma once
#include <string>

struct SDL_Surface;

namespace tw {

// PNG files read into SDL surfaces. Natively SDL_image (desktop/PngFile.cpp), in the browser stb_image
// (web/StbPngFile.cpp): the build picks one. The picture, or null with `error` set.
SDL_Surface* loadPng(const std::string& path, std::string& error);

} // namespace tw
