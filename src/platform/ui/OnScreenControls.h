#pragma once
#include <string_view>

#include "platform/core/EngineModule.h"

namespace tw {

class Engine;

// Whether the on-screen stick and buttons are drawn: one rule for the window, the page and the headless
// program's pictures. A phone shows them from the start, anything else once a finger touches; keys or a
// controller in use hide them until the next finger. A mouse, or a script's click, never shows them.
// Fingers reach it through PointerRouter (pointers 1, 2, ...), keys and pads from the window's events.
class OnScreenControls : public EngineModule {
public:
    explicit OnScreenControls(std::string_view platform) : hidden_(platform != "android" && platform != "ios") {}
    void fingerDown() { hidden_ = false; }
    void keysOrPadUsed() { hidden_ = true; }
    bool hidden() const { return hidden_; }

private:
    bool hidden_;
};

// The engine's OnScreenControls says hidden; without the module they are drawn.
bool onScreenControlsHidden(const Engine& engine);

} // namespace tw
