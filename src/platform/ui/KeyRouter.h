#pragma once
#include <SDL.h>

#include <string_view>

namespace tw {

class Engine;
class GamepadInput;
class KeyboardInput;
class SceneObject;

// Who takes a key: one path for a key from the window, the page or a script, as the PointerRouter is for
// presses. While a provider's screen is open it takes every key (Escape, Enter and Space close it or skip
// the video). Otherwise a press clicks the on-screen button its key stands for (KeyShortcuts) and is then
// used up as game input; a press that clicks nothing, and every release, is game input (KeyboardInput).
class KeyRouter {
public:
    explicit KeyRouter(Engine& engine) : engine_(engine) {}

    // The button clicked, or null.
    SceneObject* keyDown(KeyboardInput& keyboard, SDL_Scancode code);
    void keyUp(KeyboardInput& keyboard, SDL_Scancode code);
    // A pad's button press, as the key it stands for on the menus (GamepadInput::menuKey); an A press that
    // clicked, or that a provider's screen took, is used up as a jump. The button clicked, or null.
    SceneObject* padButtonDown(GamepadInput& pads, const SDL_ControllerButtonEvent& button);

private:
    struct Taken {
        bool taken = false;             // by a provider's screen or a button: not game input
        SceneObject* clicked = nullptr; // the button
    };
    // A press of the key of this name (as the scene names keys).
    Taken press(std::string_view name);

    Engine& engine_;
};

} // namespace tw
