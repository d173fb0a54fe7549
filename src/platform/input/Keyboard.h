#pragma once
#include <SDL.h>

#include <set>
#include <string_view>

#include "platform/input/Input.h"

namespace tw {

// The keyboard as an input source: A / D and the arrow keys give "Horizontal", Space, W and the up arrow
// hold "Jump". Fed with the window's key events; everything is let go when the window loses focus.
class KeyboardInput : public InputSource {
public:
    // True when the event was a key press or release of a game key (it is then counted as in use).
    bool handle(const SDL_Event& event);
    void releaseAll() { held_.clear(); }

    float axis(std::string_view name) const override;
    bool button(std::string_view name) const override;

private:
    bool held(SDL_Scancode a, SDL_Scancode b) const { return held_.count(a) || held_.count(b); }
    std::set<SDL_Scancode> held_;
};

} // namespace tw
