#include "platform/web/PageLoop.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/RunStep.h"
#include "platform/render/FrameRenderer.h"
#include "platform/render/ScreenModule.h"
#include "platform/store/ProgressStore.h"
#include "platform/web/BrowserStorage.h"
#include "platform/web/SdlAudioOutput.h"
#include "platform/window/WindowControls.h"

namespace tw {

PageLoop::PageLoop() : clock_(kRunFrameSeconds) {}
PageLoop::~PageLoop() = default;

bool PageLoop::open() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "tumbleway: cannot start the page's video: %s\n", SDL_GetError());
        return false;
    }
    // Sized in the canvas's pixels (followCanvasSize), so not SDL's high-density window.
    window_ = SDL_CreateWindow("Tumbleway", 0, 0, 1280, 720, 0);
    renderer_ = window_ ? SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!renderer_) {
        std::fprintf(stderr, "tumbleway: cannot draw on the page: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

void PageLoop::attach(Engine& engine) {
    engine_ = &engine;
    screen_ = &engine.addModule(std::make_unique<ScreenModule>(engine));
    screen_->attach(renderer_, defaultRenderOptions(engine, "/content/scenes"));
    controls_ = std::make_unique<WindowControls>(engine);
    if (soundWanted_) startSound();
}

void PageLoop::startSound() {
    soundWanted_ = true;
    if (!engine_ || soundOpen_) return;
    soundOpen_ = true; // once: a page without a sound device plays on silently after one line
    if (auto* audio = engine_->findModule<AudioSystem>())
        if (auto out = SdlAudioOutput::open(engine_->log())) audio->setOutput(std::move(out));
}

void PageLoop::run() {
    // The canvas's box changes only with the window (a resize, a turn, full screen): reading it in every
    // frame made the page look the element up and lay it out each time.
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, false,
                                   [](int, const EmscriptenUiEvent*, void* self) -> EM_BOOL {
                                       static_cast<PageLoop*>(self)->sizeChanged_ = true;
                                       return false;
                                   });
    emscripten_set_main_loop_arg([](void* self) { static_cast<PageLoop*>(self)->tick(); }, this, 0, 0);
}

// The canvas follows its box in the page (web/index.html keeps the box at 16:9) at the screen's pixel
// density, up to kMaxPixelRatio: a phone's 3x fills 2.25 times the pixels of 2x every frame, for a
// picture the eye hardly tells apart at arm's length.
void PageLoop::followCanvasSize() {
    if (!sizeChanged_) return;
    double w = 0, h = 0;
    emscripten_get_element_css_size("#canvas", &w, &h);
    const double ratio = std::min(emscripten_get_device_pixel_ratio(), kMaxPixelRatio);
    const int pw = static_cast<int>(std::lround(w * ratio)), ph = static_cast<int>(std::lround(h * ratio));
    if (pw <= 0 || ph <= 0) return; // not laid out yet: read again next frame
    sizeChanged_ = false;
    if (pw == pixelWidth_ && ph == pixelHeight_) return;
    pixelWidth_ = pw;
    pixelHeight_ = ph;
    SDL_SetWindowSize(window_, pw, ph);
    if (controls_) controls_->setUnitsPerPoint(static_cast<float>(ratio));
}

void PageLoop::drawHeld() {
    followCanvasSize();
    screen_->drawNow();
}

void PageLoop::tick() {
    Engine& engine = *engine_;
    const double start = emscripten_get_now();
    SDL_Event e;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    while (SDL_PollEvent(&e)) controls_->handle(e, {static_cast<float>(w), static_cast<float>(h)});
    if (held_) {
        drawHeld();
        last_ = start;
        return;
    }
    followCanvasSize();
    // Every frame lasts the run's step, as in the window, whatever the display's rate: a faster display gets
    // no frame on some animation frames (the canvas keeps its picture), a slower one several, drawn once.
    const double real = last_ > 0 ? (start - last_) / 1000.0 : kRunFrameSeconds;
    last_ = start;
    const int due = clock_.framesDue(real);
    if (due == 0) return;
    for (int i = 0; i < due; ++i) {
        screen_->setDrawing(i + 1 == due);
        engine.frame(clock_.step());
        controls_->frameDone();
    }
    screen_->setDrawing(true);
    if (auto* store = engine.findModule<ProgressStore>()) BrowserStorage::afterFrame(*store);
    spent_[spentAt_] = (emscripten_get_now() - start) / due;
    spentAt_ = (spentAt_ + 1) % kMeanFrames;
    if (spentCount_ < kMeanFrames) ++spentCount_;
    ready_ = true;
}

void PageLoop::hold(const std::function<void()>& work) {
    screen_->setDrawing(false);
    work();
    screen_->setDrawing(true);
    if (auto* store = engine_->findModule<ProgressStore>()) BrowserStorage::afterFrame(*store);
    held_ = true;
    drawHeld();
}

void PageLoop::resume() {
    held_ = false;
    last_ = 0;
}

void PageLoop::away() {
    if (!controls_) return;
    controls_->focusLost();
    if (auto* store = engine_->findModule<ProgressStore>()) BrowserStorage::afterFrame(*store);
}

double PageLoop::meanFrameMs() const {
    if (spentCount_ == 0) return 0;
    double sum = 0;
    for (int i = 0; i < spentCount_; ++i) sum += spent_[i];
    return sum / spentCount_;
}

} // namespace tw
