#include "platform/ui/KeyRouter.h"

#include "platform/core/Engine.h"
#include "platform/input/Gamepad.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Keys.h"
#include "platform/services/ServiceOverlay.h"
#include "platform/ui/KeyShortcuts.h"

namespace tw {

namespace {

// Escape, Enter and Space close an open provider screen; true when one was open (it takes every key).
bool overlayTakes(Engine& engine, std::string_view name) {
    auto* overlay = engine.findModule<ServiceOverlay>();
    if (!overlay || !overlay->open()) return false;
    if (name == "Escape" || name == "Enter" || name == "Space") overlay->close();
    return true;
}

SceneObject* click(Engine& engine, std::string_view name) {
    auto* shortcuts = engine.findModule<KeyShortcuts>();
    return shortcuts && !name.empty() ? shortcuts->press(name) : nullptr;
}

} // namespace

SceneObject* keyDown(Engine& engine, KeyboardInput& keyboard, SDL_Scancode code) {
    const std::string_view name = keyName(code);
    keyboard.press(code);
    if (overlayTakes(engine, name)) {
        keyboard.useUp(code);
        return nullptr;
    }
    SceneObject* clicked = click(engine, name);
    if (clicked) keyboard.useUp(code);
    return clicked;
}

SceneObject* padButtonDown(Engine& engine, GamepadInput& pads, const SDL_ControllerButtonEvent& button) {
    const std::string_view name = GamepadInput::menuKey(button.button);
    if (name.empty()) return nullptr;
    const bool isA = button.button == SDL_CONTROLLER_BUTTON_A;
    if (overlayTakes(engine, name)) {
        if (isA) pads.useUpJump(button.which);
        return nullptr;
    }
    SceneObject* clicked = click(engine, name);
    if (clicked && isA) pads.useUpJump(button.which);
    return clicked;
}

void keyUp(KeyboardInput& keyboard, SDL_Scancode code) { keyboard.release(code); }

} // namespace tw
