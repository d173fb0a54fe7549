/*
 * Draws frames into a surface in memory. Each draw first records the frame in list_, then the
 * whole list goes either to the band rasteriser or to SDL's software renderer. Both work on the
 * same surface, so reading a pixel or saving a PNG does not depend on the way taken.
 */
#include "platform/render/SoftwareFrame.h"

#include <SDL.h>

#include "platform/core/OutputFile.h"
#include "platform/render/PngEncoder.h"

#include <stdexcept>

namespace tw {

SoftwareFrame::SoftwareFrame(int width, int height, RenderOptions options, Log& log)
    : width_(width), height_(height), threads_(options.threads), bands_(options.bands) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        throw std::invalid_argument("screenshot size " + std::to_string(width) + "x" + std::to_string(height) +
                                    " is out of range (1..16384)");
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) throw std::runtime_error(std::string("render: cannot make a picture: ") + SDL_GetError());
    sdl_ = SDL_CreateSoftwareRenderer(surface_);
    if (!sdl_) {
        // Freed by hand, because the destructor does not run for an object whose constructor
        // throws.
        SDL_FreeSurface(surface_);
        throw std::runtime_error(std::string("render: no software renderer: ") + SDL_GetError());
    }
    frame_ = std::make_unique<FrameRenderer>(sdl_, std::move(options), log, list_);
}

SoftwareFrame::~SoftwareFrame() {
    // The rasteriser was given surface_, so it goes before the surface is freed.
    rasteriser_.reset();
    frame_.reset(); // its textures belong to the renderer
    SDL_DestroyRenderer(sdl_);
    SDL_FreeSurface(surface_);
}

void SoftwareFrame::draw(const Engine& engine, bool hideOnScreenControls, const SceneObject* hovered) {
    // The threads wake while the frame is put together.
    if (rasteriser_) rasteriser_->standBy();
    list_.reset(width_, height_);
    frame_->draw(engine, width_, height_, hideOnScreenControls, hovered);
    // Can be asked only once the frame is recorded, since the answer depends on the list just
    // filled.
    inBands_ = bands_ && !list_.needsSdl();
    if (inBands_) {
        if (!rasteriser_) rasteriser_ = std::make_unique<BandRasteriser>(surface_, threads_);
        rasteriser_->draw(list_);
        return;
    }
    list_.play(sdl_);
    SDL_RenderPresent(sdl_);
}

std::uint32_t SoftwareFrame::pixel(int x, int y) const {
    // Outside the picture the result is 0, the same as for a black pixel.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    // The pitch counts bytes and may exceed width times 4, so rows are stepped in bytes before the
    // cast.
    const auto* row =
        static_cast<const std::uint8_t*>(surface_->pixels) + static_cast<std::ptrdiff_t>(y) * surface_->pitch;
    return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xffffffu;
}

void SoftwareFrame::savePng(const std::string& path) const {
    // Encoded first, then written whole: a full disk leaves no truncated picture behind.
    std::string png;
    try {
        png = encodePng(static_cast<const std::uint32_t*>(surface_->pixels), width_, height_, surface_->pitch);
    } catch (const std::runtime_error& e) {
        // Rethrown so that an encoder failure carries the path and has the type callers are told
        // to expect.
        throw OutputError("screenshot: " + path + ": " + e.what());
    }
    writeOutputFile("screenshot", path, png);
}

} // namespace tw
