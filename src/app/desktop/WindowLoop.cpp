#include "app/desktop/WindowLoop.h"

#include "platform/core/Engine.h"
#include "platform/window/WindowControls.h"

namespace tw {

int runWindowLoop(Engine& engine, const WindowOptions& options, const std::atomic<bool>& stop, std::ostream& err) {
    DesktopWindow window(engine);
    if (!window.open(options, err)) return 1;
    WindowControls controls(engine);
    controls.gamepads().openConnected();
    while (!stop.load() && !engine.quitRequested() && window.handleEvents(controls)) {
        engine.frame(window.frameSeconds()); // the engine caps a long frame (a drag of the window, a breakpoint)
        controls.frameDone();
        window.frameDone();
    }
    return 0;
}

} // namespace tw
