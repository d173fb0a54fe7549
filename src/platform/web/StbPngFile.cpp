// PNG files in the browser build: read through stb_image, encoded through stb_image_write (for
// render/PngEncoder.h, whose desktop side is our encoder on zlib).
#include "platform/render/PngEncoder.h"
#include "platform/render/PngFile.h"

#include <SDL.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tw {

// The caller owns the returned surface. On failure the result is null and `error` holds the
// reason; on success `error` is left as it was.
SDL_Surface* loadPng(const std::string& path, std::string& error) {
    int w = 0, h = 0, channels = 0;
    // The last argument makes stb deliver four bytes per pixel whatever the file holds, so the
    // copy below need not look at `channels`.
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!pixels) {
        error = stbi_failure_reason() ? stbi_failure_reason() : "unreadable";
        return nullptr;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (s) {
        // Rows are copied one at a time because the surface may pad them: the source steps by w *
        // 4 bytes, the target by its own pitch.
        for (int y = 0; y < h; ++y)
            SDL_memcpy(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch,
                       pixels + static_cast<std::size_t>(y) * w * 4, static_cast<std::size_t>(w) * 4);
    } else {
        error = SDL_GetError();
    }
    // Reached with or without a surface, so the decoded pixels are freed on both paths.
    stbi_image_free(pixels);
    return s;
}

// `pitch` counts bytes, not pixels, so rows may carry padding; the result is the whole PNG file as
// bytes in a string.
std::string encodePng(const std::uint32_t* pixels, int width, int height, int pitch) {
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(pixels) +
                                                                 static_cast<std::ptrdiff_t>(y) * pitch);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            unsigned char* o =
                &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                      4];
            // Alpha sits in the top byte of each value and blue in the lowest: 0x80FF4020 becomes
            // the bytes FF, 40, 20, 80.
            o[0] = static_cast<unsigned char>(p >> 16);
            o[1] = static_cast<unsigned char>(p >> 8);
            o[2] = static_cast<unsigned char>(p);
            o[3] = static_cast<unsigned char>(p >> 24);
        }
    }
    std::string out;
    // Captures nothing, so it converts to the plain function pointer stb takes; the string travels
    // through `to`, and appending keeps the output whole if it comes in pieces.
    const auto append = [](void* to, void* data, int size) {
        static_cast<std::string*>(to)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &out, width, height, 4, rgba.data(), width * 4))
        throw std::runtime_error("cannot encode the picture");
    return out;
}

} // namespace tw
