/*
 * Drives the engine's clock by hand and checks when operations asked for by name really run. A
 * behaviour queues "Sec" from its frame step, and the scheduler calls it once its delay of game
 * time has passed. Each test makes its own engine and registers Ticker before adding it to an
 * object.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"

using namespace tw;

namespace {

// Reschedules "Sec" from its frame step whenever none is pending, like the ring collector.
struct Ticker : Behaviour {
    std::vector<double> ranAt;
    static void describe(Describe<Ticker>& d) { d.op("Sec", &Ticker::Sec); }
    void update() override {
        // Without the isInvoking test each frame would queue another call, and count() would grow
        // past 1.
        if (!isInvoking("Sec")) invoke("Sec", 1.0);
    }
    void Sec() { ranAt.push_back(engine().time().time()); }
};

} // namespace

TEST(Scheduler, CallsByNameRunOnceWhenDueAndAreNeverDoubled) {
    Engine engine{{.echoLog = false}};
    engine.registry().add<Ticker>("Ticker");
    auto& t = engine.scene().addComponent<Ticker>(engine.scene().createObject("T"));
    for (int i = 0; i < 30; ++i) engine.frame(0.1);
    // Scheduled at 0.1, runs at 1.1; rescheduled in the next frame (1.2), runs at 2.2.
    ASSERT_EQ(t.ranAt.size(), 2u);
    EXPECT_NEAR(t.ranAt[0], 1.1, 1e-6);
    EXPECT_NEAR(t.ranAt[1], 2.2, 1e-6);
    EXPECT_TRUE(t.isInvoking("Sec"));
    // The call asked for at 2.3 is due at 3.3, after the last frame at 3.0.
    EXPECT_EQ(engine.scheduler().count(), 1u);
}

TEST(Scheduler, PausedTimeDelaysAndDestroyDrops) {
    Engine engine{{.echoLog = false}};
    engine.registry().add<Ticker>("Ticker");
    auto& obj = engine.scene().createObject("T");
    auto& t = engine.scene().addComponent<Ticker>(obj);
    engine.frame(0.1);
    engine.time().setTimeScale(0);
    // Game time stands at 0.1, so the call stays pending however many frames pass.
    for (int i = 0; i < 50; ++i) engine.frame(0.1);
    EXPECT_TRUE(t.ranAt.empty());
    engine.scene().destroy(obj);
    // The pending call goes with destroy itself: no frame runs in between.
    EXPECT_EQ(engine.scheduler().count(), 0u);
}

TEST(Scheduler, UnknownOperationIsAnError) {
    Engine engine{{.echoLog = false}};
    engine.registry().add<Ticker>("Ticker");
    auto& t = engine.scene().addComponent<Ticker>(engine.scene().createObject("T"));
    EXPECT_THROW(t.invoke("Nope", 1), std::invalid_argument);
}
