/*
 * Shows the engine in a desktop window through SDL and paces its frames. open() sets things up
 * step by step and lends the renderer and the sound output to the engine's modules. The frame loop
 * then uses handleEvents, frameSeconds and frameDone, which need a successful open() because they
 * rely on the window, its clock and the screen module. The destructor takes the loans back, so the
 * engine must outlive the window.
 */
#include "platform/desktop/DesktopWindow.h"

#include <chrono>
#include <ostream>
#include <thread>

#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/desktop/MixerOutput.h"
#include "platform/render/ScreenModule.h"
#include "platform/window/WindowControls.h"

namespace tw {

namespace {

constexpr Uint32 kVideo = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS;

// Without vsync the loop still leaves this much time between frames.
constexpr double kMinFrameSeconds = 1.0 / 240;

// SDL falls back to its window-less drivers when nothing else works; they count as a display only when
// SDL_VIDEODRIVER asks for them by name.
bool realDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    const std::string d = driver;
    if (d != "offscreen" && d != "dummy" && d != "evdev") return true;
    // With SDL_VIDEODRIVER=dummy the dummy driver counts; when SDL chose it by itself, it does
    // not.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return asked && d == asked;
}

} // namespace

DesktopWindow::DesktopWindow(Engine& engine) : engine_(engine) {}

// open() may have stopped at any step, hence the null checks. The modules let go first, while the
// renderer still exists; the renderer goes before its window, and SDL's video last.
DesktopWindow::~DesktopWindow() {
    if (screen_) screen_->detach();
    if (audio_) audio_->setOutput(nullptr); // silence again before the device closes
    if (hand_) SDL_FreeCursor(hand_);
    if (arrow_) SDL_FreeCursor(arrow_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoOk_) SDL_QuitSubSystem(kVideo);
}

bool DesktopWindow::open(const WindowOptions& o, std::ostream& err) {
#ifdef __linux__
    // No desktop to show a window on: say so before SDL's drivers print their own complaints.
    if (!SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY") && !SDL_getenv("SDL_VIDEODRIVER")) {
        err << "tumbleway: no display available (neither DISPLAY nor WAYLAND_DISPLAY is set); use --headless"
            << std::endl;
        return false;
    }
#endif
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    videoOk_ = SDL_InitSubSystem(kVideo) == 0;
    if (!videoOk_ || SDL_GetNumVideoDisplays() < 1 || !realDisplay()) {
        err << "tumbleway: no display available (" << (videoOk_ ? "no screen to open a window on" : SDL_GetError())
            << "); use --headless" << std::endl;
        return false;
    }
    window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        err << "tumbleway: cannot open a window: " << SDL_GetError() << std::endl;
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 320, 180);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        err << "tumbleway: cannot draw in the window: " << SDL_GetError() << std::endl;
        return false;
    }
    // Vsync was only a request, and the software fallback does not ask for it, so the renderer is
    // asked what it got; frameSeconds paces by the answer.
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    if (!o.openedLine.empty()) engine_.log().write(o.openedLine);

    audio_ = engine_.findModule<AudioSystem>();
    // A missing audio module or mixer output is no failure: the window opens without sound.
    if (audio_) {
        if (auto out = MixerOutput::open(engine_.log())) audio_->setOutput(std::move(out));
    }
    screen_ = engine_.findModule<ScreenModule>();
    // The engine owns the new module; screen_ only borrows it, and from here on it is not null.
    if (!screen_) screen_ = &engine_.addModule(std::make_unique<ScreenModule>(engine_));
    screen_->attach(renderer_, defaultRenderOptions(engine_, o.sceneFolder));
    hand_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    arrow_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    last_ = SDL_GetPerformanceCounter();
    return true;
}

Vec2 DesktopWindow::size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

bool DesktopWindow::handleEvents(WindowControls& controls) {
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // The size is asked again for each event, since an earlier one may have resized the window
        // or switched fullscreen. The queue is emptied even after a quit.
        switch (controls.handle(e, size())) {
        case WindowControls::Action::Quit: open = false; break;
        case WindowControls::Action::ToggleFullscreen: fullscreen_.toggle(window_); break;
        case WindowControls::Action::None: break;
        }
    }
    return open;
}

double DesktopWindow::frameSeconds() {
    const double ticks = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 now = SDL_GetPerformanceCounter();
    double real = static_cast<double>(now - last_) / ticks;
    // With 1 ms gone of the 4.17 ms minimum it sleeps about 3.17 ms, then measures again because a
    // sleep may overrun. last_ takes the same reading, so no time is lost between frames.
    if (!vsync_ && real < kMinFrameSeconds) {
        std::this_thread::sleep_for(std::chrono::duration<double>(kMinFrameSeconds - real));
        now = SDL_GetPerformanceCounter();
        real = static_cast<double>(now - last_) / ticks;
    }
    last_ = now;
    return real;
}

void DesktopWindow::frameDone() { showHand(screen_->hovered() != nullptr); }

// A hand over a button, the arrow elsewhere.
void DesktopWindow::showHand(bool overButton) {
    // Both cursors must exist, or the hand could not be changed back.
    if (overButton == handShown_ || !hand_ || !arrow_) return;
    handShown_ = overButton;
    SDL_SetCursor(handShown_ ? hand_ : arrow_);
}

} // namespace tw
