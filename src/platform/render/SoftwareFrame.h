#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/render/BandRasteriser.h"
#include "platform/render/DrawList.h"
#include "platform/render/FrameRenderer.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace tw {

class Engine;

// A picture in memory drawn as SDL's software renderer draws it: screenshots and headless rendering need no
// display at all. Each frame is kept in a DrawList first and then drawn in bands over a few threads
// (started with the first picture), or by SDL's renderer when the frame has something only SDL draws.
class SoftwareFrame {
public:
    SoftwareFrame(int width, int height, RenderOptions options, Log& log);
    ~SoftwareFrame();
    SoftwareFrame(const SoftwareFrame&) = delete;
    SoftwareFrame& operator=(const SoftwareFrame&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    void draw(const Engine& engine, bool hideOnScreenControls = false, const SceneObject* hovered = nullptr);
    // The pixel at (x, y) from the top left, as 0xRRGGBB.
    std::uint32_t pixel(int x, int y) const;
    // Writes the picture as PNG, whole or not at all; throws OutputError "screenshot: PATH: reason".
    void savePng(const std::string& path) const;
    FrameRenderer& renderer() { return *frame_; }
    // The last picture's commands.
    const DrawList& drawList() const { return list_; }
    // True when the last picture was drawn in bands, false when SDL's renderer drew it.
    bool drewInBands() const { return inBands_; }

private:
    int width_, height_;
    int threads_;
    bool bands_;
    bool inBands_ = false;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    DrawList list_;
    std::unique_ptr<FrameRenderer> frame_;
    std::unique_ptr<BandRasteriser> rasteriser_;
};

} // namespace tw
