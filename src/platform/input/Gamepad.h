#pragma once
#include <SDL.h>

#include <map>
#include <set>
#include <string_view>

#include "platform/input/Input.h"

namespace tw {

class Log;

// Game controllers through SDL's game-controller API: the left stick (or the d-pad) gives "Horizontal"
// and "Vertical", the A button holds "Jump". Controllers plugged in or out while running are picked up
// from the window's device events; the strongest stick of all connected pads wins. On the menus A stands
// for Enter and B, Back and Start for Escape; an A press that clicked a button is used up and holds
// "Jump" again only after A was let go.
class GamepadInput : public InputSource {
public:
    explicit GamepadInput(Log& log) : log_(log) {}
    ~GamepadInput() override;
    GamepadInput(const GamepadInput&) = delete;
    GamepadInput& operator=(const GamepadInput&) = delete;

    // Opens the controllers already connected (the event loop reports only later arrivals on some systems).
    void openConnected();
    // True when the event came from a pad and moved it past the dead zone or pressed a button.
    bool handle(const SDL_Event& event);
    std::size_t connected() const { return pads_.size(); }

    float axis(std::string_view name) const override;
    bool button(std::string_view name) const override;

    // The key name a pad button stands for on the menus ("" for none).
    static std::string_view menuKey(Uint8 button);
    // The A press of this pad clicked a button.
    void useUpJump(SDL_JoystickID pad) { jumpUsedUp_.insert(pad); }

    static constexpr float kDeadZone = 0.2f;

private:
    void open(int deviceIndex);
    void close(SDL_JoystickID id);
    Log& log_;
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
    std::set<SDL_JoystickID> jumpUsedUp_;
};

// A raw stick value (−32768..32767) in −1..1 with the dead zone cut out and the rest rescaled.
float stickValue(Sint16 raw);

} // namespace tw
