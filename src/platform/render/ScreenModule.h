#pragma once
#include <memory>
#include <optional>

#include "platform/core/EngineModule.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/render/FrameRenderer.h"

#include <SDL_rect.h>

struct SDL_Renderer;
struct SDL_Texture;

namespace tw {

class Engine;

// Draws each frame into the window's renderer in the render phase and shows it (waiting for the
// display's refresh when vsync is on). Whatever the window's shape, the game's whole 16:9 view is shown in
// the middle of it (fitView) and bars fill the rest in the colours at the picture's edges. Draws nothing
// while no window is attached.
class ScreenModule : public EngineModule {
public:
    explicit ScreenModule(Engine& engine) : engine_(engine) {}
    // The renderer's textures are let go in detach(), which must come before the renderer is destroyed.
    void attach(SDL_Renderer* renderer, RenderOptions options);
    void detach();
    ~ScreenModule() override { detach(); }

    void renderPhase() override;
    // Off: frames run without a picture (a script's frames in the page); drawNow() still draws.
    void setDrawing(bool on) { drawing_ = on; }
    void drawNow();
    // The mouse on the canvas (canvas units), or none (it left the window, a finger is in use): the button
    // under it is drawn lighter.
    void setHover(std::optional<Vec2> canvasPos) { hover_ = canvasPos; }
    std::optional<Vec2> hover() const { return hover_; }
    // The button the mouse was over in the last frame, or null.
    const SceneObject* hovered() const { return hovered_.alive() ? &*hovered_ : nullptr; }
    // Where the last frame's view lies in the output, in pixels.
    const SDL_Rect& view() const { return view_; }

private:
    bool ensureTarget(int w, int h);
    void detachTarget();
    void drawBars(int w, int h);

    Engine& engine_;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* target_ = nullptr; // with bars: the view is drawn here first, then copied out with its bars
    int targetW_ = 0, targetH_ = 0;
    SDL_Rect view_{0, 0, 0, 0};
    std::optional<Vec2> hover_;
    ObjectRef hovered_;
    std::unique_ptr<FrameRenderer> frame_;
    bool drawing_ = true;
};

} // namespace tw
