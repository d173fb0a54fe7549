#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/render/FrameRenderer.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace tw {

class Engine;

// A picture in memory drawn by SDL's software renderer: screenshots and headless rendering need no
// display at all.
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

private:
    int width_, height_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<FrameRenderer> frame_;
};

} // namespace tw
