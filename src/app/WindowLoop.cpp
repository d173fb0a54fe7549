/*
 * Runs the engine inside an SDL window until the window closes, the engine asks to quit or the
 * caller's stop flag turns true. Each pass drains the pending events into the controls, measures
 * the real time since the previous pass, gives it to the engine for one frame and then sets the
 * cursor from what the screen module says is hovered. The helper types tie SDL resources to a
 * scope and depend on the order of declaration in runWindowLoop: locals die in reverse, so the
 * engine gives back the renderer and the sound output while the window and SDL's video still
 * exist.
 */
#include "app/WindowLoop.h"

#include <SDL.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <thread>

#include "app/FullscreenSwitch.h"
#include "app/WindowControls.h"
#include "platform/audio/Audio.h"
#include "platform/audio/MixerOutput.h"
#include "platform/core/Engine.h"
#include "platform/render/ScreenModule.h"

namespace tw {

namespace {

// Without vsync the loop still leaves this much time between frames.
constexpr double kMinFrameSeconds = 1.0 / 240;

// Holds SDL's subsystems for one scope. SDL counts references to each subsystem, so the destructor
// quits only after an init that succeeded.
struct SdlVideo {
    bool ok = false;
    SdlVideo() { ok = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) == 0; }
    ~SdlVideo() {
        if (ok) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
    }
};

// SDL falls back to its window-less drivers when nothing else works; they count as a display only when
// SDL_VIDEODRIVER asks for them by name.
bool realDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    const std::string d = driver;
    if (d != "offscreen" && d != "dummy" && d != "evdev") return true;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    // With the dummy driver running, SDL_VIDEODRIVER=dummy gives true; with the variable unset,
    // asked is null and the answer is false.
    return asked && d == asked;
}

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool vsync = false;
    ~Window() {
        // The renderer goes before the window it draws into. Either pointer is still null when
        // openWindow failed partway.
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
    }
    FullscreenSwitch fullscreen;
    void toggleFullscreen() { fullscreen.toggle(window); }
    Vec2 size() const {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        return {static_cast<float>(w), static_cast<float>(h)};
    }
};

// On failure the reason goes to err, and whatever was already created stays in w for its
// destructor to free.
bool openWindow(Window& w, const WindowOptions& o, std::ostream& err) {
    w.window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w.window) {
        err << "tumbleway: cannot open a window: " << SDL_GetError() << std::endl;
        return false;
    }
    SDL_SetWindowMinimumSize(w.window, 320, 180);
    w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!w.renderer) w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
    if (!w.renderer) {
        err << "tumbleway: cannot draw in the window: " << SDL_GetError() << std::endl;
        return false;
    }
    // Asking for vsync does not guarantee it, and the software fallback does not ask, so the flag
    // is read back from the renderer. If the query fails, the zeroed info leaves vsync false and
    // the loop limits its own rate.
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(w.renderer, &info);
    w.vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    return true;
}

// A hand over a button, the arrow elsewhere.
class Cursor {
public:
    Cursor()
        : hand_(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND)),
          arrow_(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW)) {}
    ~Cursor() {
        if (hand_) SDL_FreeCursor(hand_);
        if (arrow_) SDL_FreeCursor(arrow_);
    }
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    void show(bool overButton) {
        // Called after every frame, so SDL is bothered only when the state changes. If either
        // cursor could not be created, the current one stays.
        if (overButton == handShown_ || !hand_ || !arrow_) return;
        handShown_ = overButton;
        SDL_SetCursor(handShown_ ? hand_ : arrow_);
    }

private:
    SDL_Cursor* hand_;
    SDL_Cursor* arrow_;
    bool handShown_ = false;
};

// What the loop lends the engine for its run: the sound device and the window's renderer, both handed
// back before the window closes.
class Lent {
public:
    Lent(AudioSystem* audio, ScreenModule& screen) : audio_(audio), screen_(screen) {}
    ~Lent() {
        screen_.detach();
        if (audio_) audio_->setOutput(nullptr); // silence again before the device closes
    }
    Lent(const Lent&) = delete;
    Lent& operator=(const Lent&) = delete;

private:
    // Null when the engine has no AudioSystem.
    AudioSystem* audio_;
    ScreenModule& screen_;
};

} // namespace

int runWindowLoop(Engine& engine, const WindowOptions& options, const std::atomic<bool>& stop, std::ostream& err) {
#ifdef __linux__
    // No desktop to show a window on: say so before SDL's drivers print their own complaints.
    if (!SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY") && !SDL_getenv("SDL_VIDEODRIVER")) {
        err << "tumbleway: no display available (neither DISPLAY nor WAYLAND_DISPLAY is set); use --headless"
            << std::endl;
        return 1;
    }
#endif
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    SdlVideo video;
    if (!video.ok || SDL_GetNumVideoDisplays() < 1 || !realDisplay()) {
        err << "tumbleway: no display available (" << (video.ok ? "no screen to open a window on" : SDL_GetError())
            << "); use --headless" << std::endl;
        return 1;
    }
    Window window;
    if (!openWindow(window, options, err)) return 1;
    if (!options.openedLine.empty()) engine.log().write(options.openedLine);

    auto* audio = engine.findModule<AudioSystem>();
    if (audio) {
        // A failed open is not fatal: the output is left as it was and the game runs on.
        if (auto out = MixerOutput::open(engine.log())) audio->setOutput(std::move(out));
    }
    auto* screen = engine.findModule<ScreenModule>();
    // A ScreenModule added here belongs to the engine and outlives this call; only its renderer is
    // taken back at the end.
    if (!screen) screen = &engine.addModule(std::make_unique<ScreenModule>(engine));
    screen->attach(window.renderer, defaultRenderOptions(engine, options.sceneFolder));
    Lent lent(audio, *screen);
    WindowControls controls(engine);
    Cursor cursor;
    controls.gamepads().openConnected();

    // Read after the setup, so time spent opening the window and the sound does not count into the
    // first frame.
    Uint64 last = SDL_GetPerformanceCounter();
    const double ticks = static_cast<double>(SDL_GetPerformanceFrequency());
    bool running = true;
    while (running && !stop.load() && !engine.quitRequested()) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (controls.handle(e, window.size())) {
            case WindowControls::Action::Quit: running = false; break;
            case WindowControls::Action::ToggleFullscreen: window.toggleFullscreen(); break;
            case WindowControls::Action::None: break;
            }
        }
        if (!running) break;
        screen->setOnScreenControlsHidden(controls.onScreenControlsHidden());

        Uint64 now = SDL_GetPerformanceCounter();
        double real = static_cast<double>(now - last) / ticks;
        // For example, 1 ms after the last frame the loop sleeps about 3.17 ms to fill 1/240 s
        // (4.17 ms). A sleep can overrun, so the clock is read again and the engine gets the time
        // that really passed.
        if (!window.vsync && real < kMinFrameSeconds) {
            std::this_thread::sleep_for(std::chrono::duration<double>(kMinFrameSeconds - real));
            now = SDL_GetPerformanceCounter();
            real = static_cast<double>(now - last) / ticks;
        }
        last = now;
        engine.frame(real); // the engine caps a long frame (a drag of the window, a breakpoint)
        controls.frameDone();
        cursor.show(screen->hovered() != nullptr);
    }
    return 0;
}

} // namespace tw
