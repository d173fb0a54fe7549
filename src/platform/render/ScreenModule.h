#pragma once
#include <memory>

#include "platform/core/EngineModule.h"
#include "platform/render/FrameRenderer.h"

struct SDL_Renderer;

namespace tw {

class Engine;

// Draws each frame into the window's renderer in the render phase and shows it (waiting for the
// display's refresh when vsync is on). Draws nothing while no window is attached.
class ScreenModule : public EngineModule {
public:
    explicit ScreenModule(Engine& engine) : engine_(engine) {}
    // The renderer's textures are let go in detach(), which must come before the renderer is destroyed.
    void attach(SDL_Renderer* renderer, RenderOptions options);
    void detach();
    ~ScreenModule() override { detach(); }

    void renderPhase() override;
    void setOnScreenControlsHidden(bool hidden) { hideControls_ = hidden; }
    bool onScreenControlsHidden() const { return hideControls_; }

private:
    Engine& engine_;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<FrameRenderer> frame_;
    bool hideControls_ = false;
};

} // namespace tw
