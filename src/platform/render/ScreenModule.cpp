#include "platform/render/ScreenModule.h"

#include <SDL.h>

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/ui/OnScreenControls.h"
#include "platform/ui/PointerRouter.h"
#include "platform/ui/UiLayout.h"

namespace tw {

void ScreenModule::attach(SDL_Renderer* renderer, RenderOptions options) {
    detach();
    renderer_ = renderer;
    frame_ = std::make_unique<FrameRenderer>(renderer, std::move(options), engine_.log());
}

void ScreenModule::detach() {
    frame_.reset();
    detachTarget();
    renderer_ = nullptr;
}

void ScreenModule::detachTarget() {
    if (target_) SDL_DestroyTexture(target_);
    target_ = nullptr;
    targetW_ = targetH_ = 0;
}

bool ScreenModule::ensureTarget(int w, int h) {
    if (target_ && targetW_ == w && targetH_ == h) return true;
    if (target_) SDL_DestroyTexture(target_);
    target_ = nullptr;
    if (!SDL_RenderTargetSupported(renderer_)) return false;
    target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!target_) return false;
    SDL_SetTextureBlendMode(target_, SDL_BLENDMODE_NONE);
    targetW_ = w;
    targetH_ = h;
    return true;
}

void ScreenModule::renderPhase() {
    if (drawing_) drawNow();
}

void ScreenModule::drawNow() {
    if (!frame_) return;
    int w = 0, h = 0;
    // Output pixels, not window points: sharp on high-DPI screens.
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return;
    const ViewBox v = fitView({static_cast<float>(w), static_cast<float>(h)});
    view_ = {static_cast<int>(v.x), static_cast<int>(v.y), static_cast<int>(v.w), static_cast<int>(v.h)};
    if (view_.w <= 0 || view_.h <= 0) return;
    const auto* router = engine_.findModule<PointerRouter>();
    SceneObject* hovered = hover_ && router ? router->handlerAt(*hover_) : nullptr;
    hovered_ = hovered ? hovered->ref() : ObjectRef{};
    // A window of the view's own shape (the page keeps its canvas at 16:9) is drawn into straight: switching
    // render targets every frame costs a blocking framebuffer check in WebGL. Only bars wider than the
    // few pixels that rounding leaves need the picture first in a target, to carry its edges out.
    constexpr int kThinBar = 4;
    const bool bars = std::max({view_.x, view_.y, w - view_.x - view_.w, h - view_.y - view_.h}) > kThinBar;
    if (bars && ensureTarget(view_.w, view_.h)) {
        SDL_SetRenderTarget(renderer_, target_);
        frame_->draw(engine_, view_.w, view_.h, onScreenControlsHidden(engine_), hovered);
        SDL_SetRenderTarget(renderer_, nullptr);
        // Set afresh every frame: the whole output, whatever size change the renderer has or has not seen.
        SDL_RenderSetViewport(renderer_, nullptr);
        SDL_RenderCopy(renderer_, target_, nullptr, &view_);
        drawBars(w, h);
    } else {
        if (target_) detachTarget();
        SDL_RenderSetViewport(renderer_, nullptr);
        SDL_RenderSetViewport(renderer_, &view_);
        frame_->draw(engine_, view_.w, view_.h, onScreenControlsHidden(engine_),
                     hovered); // its clear paints the bars in the background colour
        SDL_RenderSetViewport(renderer_, nullptr);
    }
    SDL_RenderPresent(renderer_);
}

// The bars carry on the picture's edge rows and columns: each row of the landscape runs out to the window's
// side, the sky to its top and the ground to its bottom.
void ScreenModule::drawBars(int w, int h) {
    const SDL_Rect& v = view_;
    if (v.x > 0 || v.x + v.w < w) {
        const SDL_Rect leftSrc{0, 0, 1, v.h}, rightSrc{v.w - 1, 0, 1, v.h};
        const SDL_Rect left{0, v.y, v.x, v.h}, right{v.x + v.w, v.y, w - v.x - v.w, v.h};
        if (left.w > 0) SDL_RenderCopy(renderer_, target_, &leftSrc, &left);
        if (right.w > 0) SDL_RenderCopy(renderer_, target_, &rightSrc, &right);
    }
    if (v.y > 0 || v.y + v.h < h) {
        const SDL_Rect topSrc{0, 0, v.w, 1}, bottomSrc{0, v.h - 1, v.w, 1};
        const SDL_Rect top{v.x, 0, v.w, v.y}, bottom{v.x, v.y + v.h, v.w, h - v.y - v.h};
        if (top.h > 0) SDL_RenderCopy(renderer_, target_, &topSrc, &top);
        if (bottom.h > 0) SDL_RenderCopy(renderer_, target_, &bottomSrc, &bottom);
    }
}

} // namespace tw
