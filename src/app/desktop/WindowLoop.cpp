#include "app/desktop/WindowLoop.h"

#include <chrono>
#include <thread>

#include "platform/core/Engine.h"
#include "platform/core/FixedStepClock.h"
#include "platform/core/RunStep.h"
#include "platform/window/WindowControls.h"

namespace tw {

int runWindowLoop(Engine& engine, const WindowOptions& options, const std::atomic<bool>& stop, std::ostream& err) {
    DesktopWindow window(engine);
    if (!window.open(options, err)) return 1;
    WindowControls controls(engine);
    controls.gamepads().openConnected();
    // Every frame lasts the run's step, whatever the display's rate: replays of window runs are the same
    // frames as headless ones, and the server can check a run's frame times exactly.
    FixedStepClock clock(kRunFrameSeconds);
    while (!stop.load() && !engine.quitRequested() && window.handleEvents(controls)) {
        const int due = clock.framesDue(window.frameSeconds());
        if (due == 0) {
            // A display faster than the step: nothing to draw until the next frame is due.
            std::this_thread::sleep_for(std::chrono::duration<double>(clock.untilNext()));
            continue;
        }
        for (int i = 0; i < due && !engine.quitRequested(); ++i) {
            engine.frame(clock.step());
            controls.frameDone();
        }
        window.frameDone();
    }
    return 0;
}

} // namespace tw
