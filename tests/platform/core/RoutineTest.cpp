/*
 * Checks when routines run and when they end. startRoutine runs one straight away up to its first
 * wait; after that the engine's frames resume it, with waits measured in game time. Hiding or
 * destroying the owner ends it for good, and an exception ends only the routine that threw. Marks
 * and counters in the behaviours show how far each one got.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"

using namespace tw;

namespace {

// Passes through each kind of wait once and leaves a mark behind each, so the length of `marks`
// tells where it stands.
struct Waiter : Behaviour {
    std::vector<std::string> marks;
    double seconds = 1;
    Routine run() {
        marks.push_back("begin");
        co_await wait(seconds);
        marks.push_back("after wait");
        co_await nextFrame();
        marks.push_back("next frame");
        co_await endOfFrame();
        marks.push_back("end of frame");
    }
};

struct RoutineFixture : ::testing::Test {
    Engine engine{{.echoLog = false}};
    // Both point at things the scene owns, and hold only until the object is removed.
    SceneObject* obj = nullptr;
    Waiter* w = nullptr;
    RoutineFixture() {
        engine.registry().add<Waiter>("Waiter");
        obj = &engine.scene().createObject("W");
        w = &engine.scene().addComponent<Waiter>(*obj);
    }
    // Frames of 0.1 s until the routine passes its wait; returns the count.
    int framesUntilWaitEnds() {
        // The limit keeps a wait that never ends from hanging the test; the -1 then fails the
        // comparison.
        for (int i = 1; i <= 1000; ++i) {
            engine.frame(0.1);
            // "begin" is there from the start, so a second mark means the wait is over. The list
            // must hold only this run's marks.
            if (w->marks.size() > 1) return i;
        }
        return -1;
    }
};

} // namespace

TEST_F(RoutineFixture, RunsToItsFirstWaitAtOnce) {
    w->startRoutine(w->run());
    EXPECT_EQ(w->marks, std::vector<std::string>{"begin"});
}

TEST_F(RoutineFixture, WaitsFollowTheTimeScale) {
    // The wait is 1 s of game time in frames of 0.1 s. At scale 1.8 a frame gives 0.18 s: five
    // make 0.9 s, so the sixth ends it.
    const std::pair<float, int> cases[] = {{1.0f, 10}, {0.1f, 100}, {1.8f, 6}};
    for (auto [scale, frames] : cases) {
        w->marks.clear();
        engine.time().setTimeScale(scale);
        engine.frame(0.1); // the new scale applies from this frame on
        w->startRoutine(w->run());
        EXPECT_EQ(framesUntilWaitEnds(), frames) << "time scale " << scale;
        // Lets the routine run to its end, so it cannot add marks to the next case's list.
        engine.frame(0.1);
        engine.frame(0.1);
    }
    w->marks.clear();
    engine.time().setTimeScale(0);
    w->startRoutine(w->run());
    for (int i = 0; i < 100; ++i) engine.frame(0.1);
    EXPECT_EQ(w->marks, std::vector<std::string>{"begin"}) << "frozen at time scale 0";
}

TEST_F(RoutineFixture, NextFrameAndEndOfFrame) {
    w->seconds = 0.1;
    w->startRoutine(w->run());
    engine.frame(0.1);
    EXPECT_EQ(w->marks.back(), "after wait");
    engine.frame(0.1);
    EXPECT_EQ(w->marks.back(), "end of frame"); // resumed in the timers phase, then at the end of the same frame
    EXPECT_EQ(engine.routines().count(), 0u);
}

TEST_F(RoutineFixture, HidingEndsItForGood) {
    w->startRoutine(w->run());
    // Half of the 1 s wait, so the routine is still waiting when its object is hidden.
    engine.frame(0.5);
    obj->setActive(false);
    // Already ended by the call itself, before another frame runs.
    EXPECT_EQ(engine.routines().count(), 0u);
    obj->setActive(true);
    // Two more seconds with the object shown again, well past the old wait, and no mark is added.
    for (int i = 0; i < 20; ++i) engine.frame(0.1);
    EXPECT_EQ(w->marks, std::vector<std::string>{"begin"});
}

TEST_F(RoutineFixture, DestroyingEndsIt) {
    w->startRoutine(w->run());
    engine.scene().destroy(*obj);
    // The object remains until the end of the frame, but its routine is gone as soon as destroy is
    // called.
    EXPECT_EQ(engine.routines().count(), 0u);
    engine.frame(2.0);
}

namespace {
struct SelfHider : Behaviour {
    int after = 0;
    Routine run() {
        // The code runs on to the next co_await even so, which is why `after` still reaches 1.
        object().setActive(false); // ends this very routine
        ++after;
        co_await wait(0.1);
        ++after;
    }
};
} // namespace

TEST(Routines, ARoutineThatHidesItsOwnObjectStopsAtItsNextWait) {
    Engine engine{{.echoLog = false}};
    engine.registry().add<SelfHider>("SelfHider");
    auto& s = engine.scene().addComponent<SelfHider>(engine.scene().createObject("S"));
    s.startRoutine(s.run());
    EXPECT_EQ(s.after, 1);
    // Longer than the 0.1 s wait, so a routine still held by the engine would resume here and
    // raise `after` to 2.
    engine.frame(0.5);
    EXPECT_EQ(s.after, 1);
    EXPECT_EQ(engine.routines().count(), 0u);
}

namespace {
// Starts many others while it runs (the runner's list grows and moves), then fails.
struct Crowder : Behaviour {
    int resumed = 0;
    Routine idle() {
        // Never finishes by itself; `resumed` rises once at the start and once for each frame
        // after.
        for (;;) {
            ++resumed;
            co_await nextFrame();
        }
    }
    Routine crowdThenFail() {
        // Waits first, so that the starts below happen while the runner is resuming this routine
        // and not inside the test's own startRoutine call.
        co_await nextFrame();
        for (int i = 0; i < 64; ++i) startRoutine(idle());
        throw std::runtime_error("gave up");
    }
};
} // namespace

TEST(Routines, AFailureAfterStartingOthersNamesItsOwnerAndTheOthersRunOn) {
    Engine engine{{.echoLog = false}};
    engine.registry().add<Crowder>("Crowder");
    auto& c = engine.scene().addComponent<Crowder>(engine.scene().createObject("Crowd"));
    c.startRoutine(c.crowdThenFail());
    engine.frame(0.1);
    ASSERT_FALSE(engine.log().lines().empty());
    EXPECT_EQ(engine.log().lines().back().text, "error: /Crowd Crowder routine: gave up");
    // Each of the 64 ran to its first wait when it was started, and none was resumed a second time
    // in that frame.
    EXPECT_EQ(c.resumed, 64);
    engine.frame(0.1);
    EXPECT_EQ(c.resumed, 128);
    // Only the failed routine has left the list.
    EXPECT_EQ(engine.routines().count(), 64u);
}
