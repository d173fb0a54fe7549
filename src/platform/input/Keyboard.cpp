/*
 * Turns key presses and releases into held state that outlasts very short taps. press puts a key
 * into held_ and fresh_, release turns a still fresh key into a tap, and frameDone, due after each
 * frame, empties fresh_ and drops the taps that a fixed step has followed.
 */
#include "platform/input/Keyboard.h"

namespace tw {

bool KeyboardInput::gameKey(SDL_Scancode s) {
    switch (s) {
    case SDL_SCANCODE_A:
    case SDL_SCANCODE_D:
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_SPACE:
    case SDL_SCANCODE_W:
    case SDL_SCANCODE_UP: return true;
    default: return false;
    }
}

bool KeyboardInput::handle(const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN) return press(event.key.keysym.scancode);
    if (event.type == SDL_KEYUP) return release(event.key.keysym.scancode);
    return false;
}

bool KeyboardInput::press(SDL_Scancode s) {
    if (!gameKey(s)) return false;
    // Key repeat sends further presses of a held key; insert reports them as not new, so they do
    // not make the key fresh again.
    if (!usedUp_.count(s) && held_.insert(s).second) fresh_.insert(s);
    return true;
}

bool KeyboardInput::release(SDL_Scancode s) {
    if (!gameKey(s)) return false;
    usedUp_.erase(s);
    held_.erase(s);
    // Stamped with the step count of the last frame: a tap stamped 10 stays while frameDone gets
    // 10 and goes once it gets 11.
    if (fresh_.erase(s)) tapped_[s] = steps_;
    return true;
}

void KeyboardInput::useUp(SDL_Scancode s) {
    if (!gameKey(s)) return;
    usedUp_.insert(s);
    held_.erase(s);
    // Without this, letting the key go in the same frame would turn the used-up press into a tap.
    fresh_.erase(s);
    tapped_.erase(s);
}

void KeyboardInput::frameDone(std::uint64_t fixedSteps) {
    fresh_.clear();
    std::erase_if(tapped_, [&](const auto& tap) { return fixedSteps > tap.second; });
    steps_ = fixedSteps;
}

void KeyboardInput::releaseAll() {
    held_.clear();
    usedUp_.clear();
    fresh_.clear();
    tapped_.clear();
}

float KeyboardInput::axis(std::string_view name) const {
    if (name != "Horizontal") return 0;
    const float right = held(SDL_SCANCODE_D, SDL_SCANCODE_RIGHT) ? 1.0f : 0.0f;
    const float left = held(SDL_SCANCODE_A, SDL_SCANCODE_LEFT) ? 1.0f : 0.0f;
    // Opposite directions held together cancel out to 0.
    return right - left;
}

bool KeyboardInput::button(std::string_view name) const {
    return name == "Jump" && (held(SDL_SCANCODE_SPACE, SDL_SCANCODE_W) || held(SDL_SCANCODE_UP));
}

} // namespace tw
