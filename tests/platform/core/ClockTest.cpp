#include <gtest/gtest.h>

#include "platform/core/Engine.h"

using namespace tw;

namespace {

// From its start step: one routine waiting `wait` seconds and one call scheduled after `delay` seconds;
// notes the frame in which each of them ends.
struct Timers : Behaviour {
    double wait = 60;
    double delay = 10;
    std::uint64_t waitEnded = 0;
    std::uint64_t callRan = 0;
    static void describe(Describe<Timers>& d) { d.op("Due", &Timers::Due); }
    void start() override {
        invoke("Due", delay);
        startRoutine(run());
    }
    Routine run() {
        co_await tw::wait(wait);
        waitEnded = engine().time().frameCount();
    }
    void Due() { callRan = engine().time().frameCount(); }
};

} // namespace

// Started in frame 1, a wait of W seconds at F frames per second ends in frame 1 + W × F: the first frame
// whose game time is W seconds past the start. Game time summed in single precision ended some of these
// a frame late (50 fps: 60 s in frame 3002).
TEST(Clock, WaitsAndScheduledCallsEndInTheirFrameAtCommonFrameRates) {
    struct Case {
        double fps;
        double wait;
        double delay;
    };
    const Case cases[] = {{30, 60, 10},   {50, 60, 10}, {60, 60, 10},   {144, 60, 10},
                          {50, 180, 100}, {60, 180, 1}, {144, 180, 0.5}};
    for (const Case& c : cases) {
        Engine engine{{.echoLog = false}};
        engine.registry().add<Timers>("Timers");
        auto& t = engine.scene().addComponent<Timers>(engine.scene().createObject("T"));
        t.wait = c.wait;
        t.delay = c.delay;
        const auto frames = static_cast<std::uint64_t>(c.wait * c.fps) + 2;
        for (std::uint64_t i = 0; i < frames; ++i) engine.frame(1.0 / c.fps);
        EXPECT_EQ(t.waitEnded, 1 + static_cast<std::uint64_t>(c.wait * c.fps)) << c.fps << " fps, wait " << c.wait;
        EXPECT_EQ(t.callRan, 1 + static_cast<std::uint64_t>(c.delay * c.fps))
            << c.fps << " fps, call after " << c.delay;
    }
}
