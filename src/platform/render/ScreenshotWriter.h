#pragma once
#include <memory>
#include <string>

#include "platform/render/FrameRenderer.h"

namespace tw {

class Engine;
class SoftwareFrame;

// Pictures of the running game for --screenshot and the script's `screenshot`: the current scene drawn by
// the software renderer at a fixed size, with no display needed.
class ScreenshotWriter {
public:
    ScreenshotWriter(Engine& engine, RenderOptions options, int width = 1280, int height = 720);
    ~ScreenshotWriter();
    // Starts looking for the font now, on a thread of its own, when the options have it found when text is
    // first drawn: a run that will take a picture need not wait for the search then (it spawns fontconfig).
    void findFontAhead();
    // Throws std::runtime_error "screenshot: PATH: reason".
    void write(const std::string& path);

private:
    Engine& engine_;
    RenderOptions options_;
    int width_, height_;
    std::unique_ptr<SoftwareFrame> frame_; // made at the first picture, kept for the text and image caches
};

} // namespace tw
