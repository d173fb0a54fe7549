#include "platform/window/WindowControls.h"

#include <algorithm>

#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/data/Settings.h"
#include "platform/input/Input.h"
#include "platform/render/ScreenModule.h"
#include "platform/ui/OnScreenControls.h"
#include "platform/ui/PointerRouter.h"
#include "platform/ui/ServiceOverlay.h"
#include "platform/ui/UiLayout.h"

namespace tw {

WindowControls::WindowControls(Engine& engine) : engine_(engine), keys_(engine), gamepads_(engine.log()) {
    if (auto* input = engine_.findModule<Input>()) {
        input->addSource(&keyboard_);
        input->addSource(&gamepads_);
    }
}

WindowControls::~WindowControls() {
    if (auto* input = engine_.findModule<Input>()) {
        input->removeSource(&keyboard_);
        input->removeSource(&gamepads_);
    }
}

template <std::size_t N>
bool WindowControls::clickFirst(const char* const (&paths)[N]) {
    auto* router = engine_.findModule<PointerRouter>();
    if (!router) return false;
    for (const char* path : paths)
        if (SceneObject* o = engine_.scene().findByPath(path); o && router->click(*o).empty()) return true;
    return false;
}

void WindowControls::hover(std::optional<Vec2> canvasPos) {
    if (auto* screen = engine_.findModule<ScreenModule>()) screen->setHover(canvasPos);
}

void WindowControls::frameDone() {
    keyboard_.frameDone(engine_.time().fixedStepCount());
    pauseQueued_ = false;
}

void WindowControls::focusLost() {
    keyboard_.releaseAll();
    const auto* settings = engine_.findModule<Settings>();
    if (settings && settings->has("window.pauseOnFocusLoss") && !settings->flag("window.pauseOnFocusLoss")) return;
    // Only a running game: once paused (time scale 0), or with the pause's click still waiting for the
    // next frame (the page hides and loses focus at once), another click would resume it.
    if (engine_.time().timeScale() > 0 && !pauseQueued_) pauseQueued_ = clickFirst(kPausePaths);
}

void WindowControls::keysOrPadUsed() {
    if (auto* controls = engine_.findModule<OnScreenControls>()) controls->keysOrPadUsed();
}

WindowControls::Action WindowControls::key(const SDL_KeyboardEvent& k) {
    if (k.repeat) return Action::None;
    const SDL_Scancode code = k.keysym.scancode;
    if (KeyboardInput::gameKey(code)) keysOrPadUsed();
    if (k.type == SDL_KEYUP) {
        keys_.keyUp(keyboard_, code);
        return Action::None;
    }
    const SDL_Keycode sym = k.keysym.sym;
    if (sym == SDLK_F11 || ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (k.keysym.mod & KMOD_ALT)))
        return Action::ToggleFullscreen;
    // Esc, Enter, M, the digits ...: the buttons' KeyShortcuts in the scene say what each clicks.
    keys_.keyDown(keyboard_, code);
    return Action::None;
}

bool WindowControls::overlayTakes(float x, float y) {
    auto* overlay = engine_.findModule<ServiceOverlay>();
    return overlay && overlay->open() && overlay->click(x, y);
}

WindowControls::Action WindowControls::finger(const SDL_TouchFingerEvent& t, Uint32 type, Vec2 windowSize) {
    auto* router = engine_.findModule<PointerRouter>();
    if (!router) return Action::None;
    // Fingers come as fractions of the window; the view box is in the middle of it.
    const Vec2 inWindow{t.x * windowSize.x, t.y * windowSize.y};
    const Vec2 at = canvasFromWindow(inWindow, windowSize);
    auto held = std::find_if(fingers_.begin(), fingers_.end(), [&](const auto& f) { return f.first == t.fingerId; });
    if (type != SDL_FINGERDOWN) {
        if (held == fingers_.end()) return Action::None; // it went down on a provider's screen
        if (type == SDL_FINGERMOTION) router->pointerMove(at, held->second);
        else {
            router->pointerUp(at, held->second);
            fingers_.erase(held);
        }
        return Action::None;
    }
    if (held != fingers_.end()) return Action::None;
    const Vec2 f = viewFraction(inWindow, windowSize);
    if (fingers_.empty() && overlayTakes(f.x, f.y)) return Action::None;
    hover(std::nullopt); // a finger hovers over nothing
    int pointer = 1;     // the lowest free: a replay's pointers stay few
    while (std::any_of(fingers_.begin(), fingers_.end(), [&](const auto& g) { return g.second == pointer; })) ++pointer;
    fingers_.emplace_back(t.fingerId, pointer);
    // A fingertip is about 44 points across: smaller buttons take a press that close.
    const float fingertip = 44 * unitsPerPoint_ * kCanvasHeight / std::max(fitView(windowSize).h, 1.0f);
    router->pointerDown(router->fingerAim(at, fingertip), pointer);
    return Action::None;
}

WindowControls::Action WindowControls::handle(const SDL_Event& e, Vec2 windowSize) {
    auto* router = engine_.findModule<PointerRouter>();
    switch (e.type) {
    case SDL_QUIT: return Action::Quit;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            // The sound ducks while another window is in front, whether or not the game pauses.
            if (auto* audio = engine_.findModule<AudioSystem>())
                audio->setFocused(e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
        }
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focusLost();
        if (e.window.event == SDL_WINDOWEVENT_LEAVE) hover(std::nullopt);
        return Action::None;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return key(e.key);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION: {
        if (e.button.which == SDL_TOUCH_MOUSEID || !router) return Action::None; // fingers come as their own events
        if (e.type == SDL_MOUSEMOTION) {
            hover(canvasFromWindow({e.motion.x, e.motion.y}, windowSize));
            if (mouseHeld_) router->pointerMove(canvasFromWindow({e.motion.x, e.motion.y}, windowSize));
            return Action::None;
        }
        if (e.button.button != SDL_BUTTON_LEFT) return Action::None;
        // The providers' screens lie over everything and take every press while open.
        if (e.type == SDL_MOUSEBUTTONDOWN && windowSize.x > 0 && windowSize.y > 0) {
            const Vec2 f = viewFraction({e.button.x, e.button.y}, windowSize);
            if (overlayTakes(f.x, f.y)) return Action::None;
        }
        const Vec2 at = canvasFromWindow({e.button.x, e.button.y}, windowSize);
        if (e.type == SDL_MOUSEBUTTONDOWN) {
            mouseHeld_ = true;
            router->pointerDown(at);
        } else if (mouseHeld_) {
            mouseHeld_ = false;
            router->pointerUp(at);
        }
        return Action::None;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: return finger(e.tfinger, e.type, windowSize);
    default:
        if (gamepads_.handle(e)) keysOrPadUsed();
        if (e.type == SDL_CONTROLLERBUTTONDOWN) keys_.padButtonDown(gamepads_, e.cbutton);
        return Action::None;
    }
}

} // namespace tw
