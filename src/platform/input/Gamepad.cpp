/*
 * Turns SDL game controllers into named axis and button values. Device events keep the map of open
 * pads up to date, while `axis` and `button` read the pads' current state from SDL when asked, so
 * `handle` stores no stick or button values. Pads are keyed by instance id, which also keys the
 * set of A presses already spent on a menu.
 */
#include "platform/input/Gamepad.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Log.h"

namespace tw {

float stickValue(Sint16 raw) {
    // -32768 / 32767 falls just below -1, hence the lower bound.
    const float v = std::max(-1.0f, static_cast<float>(raw) / 32767.0f);
    const float m = std::abs(v);
    if (m < GamepadInput::kDeadZone) return 0;
    // Rescaling makes the value grow from 0 at the edge of the dead zone instead of jumping to
    // 0.2: a magnitude of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5.
    return std::copysign((m - GamepadInput::kDeadZone) / (1 - GamepadInput::kDeadZone), v);
}

GamepadInput::~GamepadInput() {
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
}

void GamepadInput::openConnected() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) open(i);
}

void GamepadInput::open(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // A pad can be reported both by `openConnected` and by an added event; the second report is
    // ignored.
    if (pads_.count(id)) return;
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (!pad) {
        log_.warn(std::string("input: cannot open game controller: ") + SDL_GetError());
        return;
    }
    pads_[id] = pad;
    const char* name = SDL_GameControllerName(pad);
    log_.write(std::string("input: game controller connected: ") + (name ? name : "unnamed"));
}

void GamepadInput::close(SDL_JoystickID id) {
    auto it = pads_.find(id);
    if (it == pads_.end()) return;
    SDL_GameControllerClose(it->second);
    pads_.erase(it);
    jumpUsedUp_.erase(id);
    log_.write("input: game controller disconnected");
}

bool GamepadInput::handle(const SDL_Event& e) {
    switch (e.type) {
    // `which` is a device index when a pad is added but an instance id when it is removed, so
    // `open` and `close` take different arguments.
    case SDL_CONTROLLERDEVICEADDED: open(e.cdevice.which); return false;
    case SDL_CONTROLLERDEVICEREMOVED: close(e.cdevice.which); return false;
    case SDL_CONTROLLERBUTTONDOWN: return true;
    case SDL_CONTROLLERBUTTONUP:
        if (e.cbutton.button == SDL_CONTROLLER_BUTTON_A) jumpUsedUp_.erase(e.cbutton.which);
        return false;
    case SDL_CONTROLLERAXISMOTION: return std::abs(stickValue(e.caxis.value)) > 0;
    default: return false;
    }
}

float GamepadInput::axis(std::string_view name) const {
    const bool horizontal = name == "Horizontal";
    if (!horizontal && name != "Vertical") return 0;
    float best = 0;
    for (const auto& [id, pad] : pads_) {
        float v = stickValue(
            SDL_GameControllerGetAxis(pad, horizontal ? SDL_CONTROLLER_AXIS_LEFTX : SDL_CONTROLLER_AXIS_LEFTY));
        if (!horizontal) v = -v; // the stick's y grows downwards
        const auto plus = horizontal ? SDL_CONTROLLER_BUTTON_DPAD_RIGHT : SDL_CONTROLLER_BUTTON_DPAD_UP;
        const auto minus = horizontal ? SDL_CONTROLLER_BUTTON_DPAD_LEFT : SDL_CONTROLLER_BUTTON_DPAD_DOWN;
        if (SDL_GameControllerGetButton(pad, plus)) v = 1;
        if (SDL_GameControllerGetButton(pad, minus)) v = -1;
        // Strictly greater, so on equal magnitudes the pad with the lower instance id wins.
        if (std::abs(v) > std::abs(best)) best = v;
    }
    return best;
}

bool GamepadInput::button(std::string_view name) const {
    if (name != "Jump") return false;
    for (const auto& [id, pad] : pads_)
        if (!jumpUsedUp_.count(id) && SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_A)) return true;
    return false;
}

std::string_view GamepadInput::menuKey(Uint8 button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return "Enter";
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_BACK:
    case SDL_CONTROLLER_BUTTON_START: return "Escape";
    default: return {};
    }
}

} // namespace tw
