/*
 * Offers a key press first to an open provider's screen, then to the on-screen buttons, and leaves
 * the rest as game input. keyDown and padButtonDown share press, whose result tells them whether
 * to use the press up and which button was clicked.
 */
#include "platform/ui/KeyRouter.h"

#include "platform/core/Engine.h"
#include "platform/input/Gamepad.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Keys.h"
#include "platform/ui/KeyShortcuts.h"
#include "platform/ui/ServiceOverlay.h"

namespace tw {

KeyRouter::Taken KeyRouter::press(std::string_view name) {
    if (auto* overlay = engine_.findModule<ServiceOverlay>(); overlay && overlay->open()) {
        if (name == "Escape" || name == "Enter" || name == "Space") overlay->close();
        // Keys that close nothing are taken too.
        return {true, nullptr};
    }
    auto* shortcuts = engine_.findModule<KeyShortcuts>();
    SceneObject* clicked = shortcuts && !name.empty() ? shortcuts->press(name) : nullptr;
    return {clicked != nullptr, clicked};
}

SceneObject* KeyRouter::keyDown(KeyboardInput& keyboard, SDL_Scancode code) {
    keyboard.press(code);
    const Taken t = press(keyName(code));
    if (t.taken) keyboard.useUp(code);
    return t.clicked;
}

void KeyRouter::keyUp(KeyboardInput& keyboard, SDL_Scancode code) { keyboard.release(code); }

SceneObject* KeyRouter::padButtonDown(GamepadInput& pads, const SDL_ControllerButtonEvent& button) {
    const std::string_view name = GamepadInput::menuKey(button.button);
    // A pad button with no menu key leaves here, before the overlay is asked, so it neither closes
    // a screen nor is used up.
    if (name.empty()) return nullptr;
    const Taken t = press(name);
    if (t.taken && button.button == SDL_CONTROLLER_BUTTON_A) pads.useUpJump(button.which);
    return t.clicked;
}

} // namespace tw
