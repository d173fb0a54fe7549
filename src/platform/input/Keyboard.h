#pragma once
#include <SDL.h>

#include <cstdint>
#include <map>
#include <set>
#include <string_view>

#include "platform/input/Input.h"

namespace tw {

// The keyboard as an input source: A / D and the arrow keys give "Horizontal", Space, W and the up arrow
// hold "Jump". Fed with the window's key events; everything is let go when the window loses focus. A key
// pressed and let go between two frames (a quick tap) still counts as held until a frame with a physics
// step has seen it, so a tap always jumps. A press that clicked an on-screen button is used up: the key
// counts as game input again only after it was let go and pressed anew.
class KeyboardInput : public InputSource {
public:
    // True when the event was a key press or release of a game key (it is then counted as in use).
    bool handle(const SDL_Event& event);
    // The same for one key going down or up (the script's keys).
    bool press(SDL_Scancode s);
    bool release(SDL_Scancode s);
    // The press of a held key was used up by a button: it stops counting until the key is let go.
    void useUp(SDL_Scancode s);
    // After each frame, with the fixed steps run so far.
    void frameDone(std::uint64_t fixedSteps);
    void releaseAll();
    // A key that moves or jumps.
    static bool gameKey(SDL_Scancode s);

    float axis(std::string_view name) const override;
    bool button(std::string_view name) const override;

private:
    bool held(SDL_Scancode s) const { return held_.count(s) || tapped_.count(s); }
    bool held(SDL_Scancode a, SDL_Scancode b) const { return held(a) || held(b); }
    std::set<SDL_Scancode> held_;
    std::set<SDL_Scancode> usedUp_;                // down, but their press clicked a button
    std::set<SDL_Scancode> fresh_;                 // pressed since the last frame
    std::map<SDL_Scancode, std::uint64_t> tapped_; // let go before a frame saw them: the step count then
    std::uint64_t steps_ = 0;                      // fixed steps as of the last frame
};

} // namespace tw
