/*
 * Routes a key press to the keyboard state and then to one receiver: an open service overlay, or
 * else the shortcuts. A key that closed the overlay or clicked something is used up.
 */
#include "app/KeyPresses.h"

#include "platform/core/Engine.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Keys.h"
#include "platform/services/ServiceOverlay.h"
#include "platform/ui/KeyShortcuts.h"

namespace tw {

SceneObject* keyDown(Engine& engine, KeyboardInput& keyboard, SDL_Scancode code) {
    const std::string_view name = keyName(code);
    keyboard.press(code);
    if (auto* overlay = engine.findModule<ServiceOverlay>(); overlay && overlay->open()) {
        if (name == "Escape" || name == "Enter" || name == "Space") {
            overlay->close();
            keyboard.useUp(code);
        }
        // An open overlay hides the shortcuts from every key, including those that do not close
        // it.
        return nullptr;
    }
    auto* shortcuts = engine.findModule<KeyShortcuts>();
    // A key without a name cannot match a shortcut, so it stays a plain press and the result is
    // null.
    SceneObject* clicked = shortcuts && !name.empty() ? shortcuts->press(name) : nullptr;
    if (clicked) keyboard.useUp(code);
    return clicked;
}

void keyUp(KeyboardInput& keyboard, SDL_Scancode code) { keyboard.release(code); }

} // namespace tw
