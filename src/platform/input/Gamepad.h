#pragma once
#include <SDL.h>

#include <map>
#include <string_view>

#include "platform/input/Input.h"

namespace tw {

class Log;

// Game controllers through SDL's game-controller API: the left stick (or the d-pad) gives "Horizontal"
// and "Vertical", the A button holds "Jump". Controllers plugged in or out while running are picked up
// from the window's device events; the strongest stick of all connected pads wins.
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

    static constexpr float kDeadZone = 0.2f;

private:
    void open(int deviceIndex);
    void close(SDL_JoystickID id);
    Log& log_;
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
};

// A raw stick value (−32768..32767) in −1..1 with the dead zone cut out and the rest rescaled.
float stickValue(Sint16 raw);

} // namespace tw
