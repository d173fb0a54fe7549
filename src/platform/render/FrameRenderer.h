#pragma once
#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/render/ImageCache.h"
#include "platform/render/Painter.h"
#include "platform/render/TextCache.h"
#include "platform/render/UiPass.h"
#include "platform/render/WorldPass.h"
#include "platform/ui/Widgets.h"

namespace tw {

class Engine;
class SceneObject;

struct RenderOptions {
    std::string fontPath;                  // "" draws no text
    std::function<std::string()> findFont; // when set, asked for the font path instead when text is first drawn
    std::string imageFolder;               // where sprites' PNG files are looked up
    Color background{0.08f, 0.09f, 0.14f, 1};
    // A SoftwareFrame's drawing: in bands on this many threads (0: the machine's cores, at most 8), or
    // wholly by SDL's renderer when `bands` is off. Both give the same picture.
    int threads = 0;
    bool bands = true;
};

// The options a running game uses: the font from the settings or fontconfig, images beside the scene files.
RenderOptions defaultRenderOptions(const Engine& engine, const std::string& sceneFolder);

// Draws one picture of the engine's scene onto an SDL renderer: the world through the main camera, then
// the canvases. Keeps the renderer's text and image textures between frames.
class FrameRenderer {
public:
    FrameRenderer(SDL_Renderer* renderer, RenderOptions options, Log& log);
    // Keeps each picture in `list` instead of drawing it (reset the list to the picture's size first).
    FrameRenderer(SDL_Renderer* renderer, RenderOptions options, Log& log, DrawList& list);

    // `hovered`: the button under the mouse, drawn lighter.
    void draw(const Engine& engine, int width, int height, bool hideOnScreenControls = false,
              const SceneObject* hovered = nullptr);
    TextCache& text() { return text_; }
    std::size_t worldShapesDrawn() const { return world_.drawnShapes(); }

private:
    RenderOptions options_;
    TextCache text_;
    ImageCache images_;
    Painter painter_;
    WorldPass world_;
    UiPass ui_;
};

} // namespace tw
