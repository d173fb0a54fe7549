#pragma once
#include <SDL.h>

namespace tw {

class Engine;
class GamepadInput;
class KeyboardInput;
class SceneObject;

// One path for a key from the window or a script. While a provider's screen is open it takes the keys
// (Escape, Enter and Space close it or skip the video). Otherwise a press clicks the on-screen button
// its key stands for (KeyShortcuts), and is then used up as game input; a press that clicks nothing, and
// every release, is game input (KeyboardInput). Returns the button clicked, or null.
SceneObject* keyDown(Engine& engine, KeyboardInput& keyboard, SDL_Scancode code);
void keyUp(KeyboardInput& keyboard, SDL_Scancode code);
// A pad's button press, as the key it stands for on the menus (GamepadInput::menuKey); an A press that
// clicked is used up as a jump.
SceneObject* padButtonDown(Engine& engine, GamepadInput& pads, const SDL_ControllerButtonEvent& button);

} // namespace tw
