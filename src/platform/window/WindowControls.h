#pragma once
#include <SDL.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/Math.h"
#include "platform/input/Gamepad.h"
#include "platform/input/Keyboard.h"
#include "platform/ui/KeyRouter.h"

namespace tw {

class Engine;
class SceneObject;

// Turns the window's events into the game's controls: keys and pads feed the input axes and buttons,
// the mouse is pointer 0 and each finger a pointer of its own (the stick and Jump each keep theirs), other keys click the buttons the scene's KeyShortcuts give them, and
// losing focus during a run pauses it (unless the setting "window.pauseOnFocusLoss" is false), and the
// sound ducks while the window is not in front.
class WindowControls {
public:
    explicit WindowControls(Engine& engine);
    ~WindowControls();
    WindowControls(const WindowControls&) = delete;
    WindowControls& operator=(const WindowControls&) = delete;

    enum class Action { None, Quit, ToggleFullscreen };
    // `windowSize` in the same units as mouse coordinates (window points).
    Action handle(const SDL_Event& event, Vec2 windowSize);

    // Window units (what `windowSize` and the mouse are measured in) per point; 1 unless the window's
    // units are pixels at a scale of their own (the page's canvas).
    void setUnitsPerPoint(float units) { unitsPerPoint_ = units; }
    // After each engine frame.
    void frameDone();
    GamepadInput& gamepads() { return gamepads_; }
    // Keys let go, and a running game paused (unless "window.pauseOnFocusLoss" is false).
    void focusLost();

    // The pause control that losing focus clicks.
    static constexpr const char* kPausePaths[] = {"/Canvas/HUD/PauseMenu"};

private:
    // A press at screen fractions (from the top left) that an open provider screen takes.
    bool overlayTakes(float x, float y);
    template <std::size_t N>
    bool clickFirst(const char* const (&paths)[N]);
    // The mouse's place on the canvas for the hover highlight (none: it left, or a finger took over).
    void hover(std::optional<Vec2> canvasPos);
    Action key(const SDL_KeyboardEvent& key);
    Action finger(const SDL_TouchFingerEvent& finger, Uint32 type, Vec2 windowSize);
    // The on-screen stick and buttons hide (OnScreenControls) until the next finger.
    void keysOrPadUsed();

    Engine& engine_;
    KeyRouter keys_;
    KeyboardInput keyboard_;
    GamepadInput gamepads_;
    float unitsPerPoint_ = 1;
    bool mouseHeld_ = false;
    bool pauseQueued_ = false;                          // focusLost() clicked the pause and no frame has run since
    std::vector<std::pair<SDL_FingerID, int>> fingers_; // the fingers down, and the pointer each is
};

} // namespace tw
