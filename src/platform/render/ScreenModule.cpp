#include "platform/render/ScreenModule.h"

#include <SDL.h>

#include "platform/core/Engine.h"

namespace tw {

void ScreenModule::attach(SDL_Renderer* renderer, RenderOptions options) {
    detach();
    renderer_ = renderer;
    frame_ = std::make_unique<FrameRenderer>(renderer, std::move(options), engine_.log());
}

void ScreenModule::detach() {
    frame_.reset();
    renderer_ = nullptr;
}

void ScreenModule::renderPhase() {
    if (!frame_) return;
    int w = 0, h = 0;
    // Output pixels, not window points: sharp on high-DPI screens.
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return;
    frame_->draw(engine_, w, h, hideControls_);
    SDL_RenderPresent(renderer_);
}

} // namespace tw
