/*
 * Tests the callback queue, the call record and the provider lookup of Services without any
 * provider installed. Callbacks posted during a frame must run in a later one, once, and an
 * exception in one must not stop the others. A scene reload separates the two halves of a post:
 * the provider's half still runs and the game's half is dropped.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/Engine.h"
#include "platform/services/Services.h"

using namespace tw;

namespace {

// The engine comes first because the services module is added to it during initialisation. The log
// is set by hand so that a failing callback has somewhere to be reported.
struct QueueRig {
    Engine engine{{.echoLog = false}};
    Services& services = engine.addModule(std::make_unique<Services>());
    QueueRig() { services.setLog(&engine.log()); }
};

// Posts from inside a behaviour's update, the way the game's requests arrive.
struct Poster : Behaviour {
    std::function<void()> onUpdate;
    // The function is cleared after its call, so the request is made in one frame only, however
    // many frames the test runs.
    void update() override {
        if (onUpdate) onUpdate();
        onUpdate = nullptr;
    }
};

} // namespace

TEST(ServicesQueue, CallbackRunsInTheNextFramesTimersPhaseOnlyOnce) {
    QueueRig rig;
    rig.engine.registry().add<Poster>("Poster");
    auto& obj = rig.engine.scene().createObject("P");
    auto& poster = rig.engine.scene().addComponent<Poster>(obj);
    int runs = 0;
    std::uint64_t ranIn = 0;
    poster.onUpdate = [&] {
        rig.services.post([&] {
            ++runs;
            ranIn = rig.engine.time().frameCount();
        });
    };
    rig.engine.frame(0.02); // frame 1: posted during update
    EXPECT_EQ(runs, 0);
    rig.engine.frame(0.02);
    EXPECT_EQ(runs, 1);
    // Posted in frame 1, run in frame 2; the third frame below shows that it does not run again.
    EXPECT_EQ(ranIn, 2u);
    rig.engine.frame(0.02);
    EXPECT_EQ(runs, 1);
}

TEST(ServicesQueue, CallbackPostedByACallbackWaitsAFrame) {
    QueueRig rig;
    int inner = 0;
    // The outer callback runs in the first frame and posts the inner one, which must wait for the
    // second. A queue that drained itself until empty would run both at once.
    rig.services.post([&] { rig.services.post([&] { ++inner; }); });
    rig.engine.frame(0.02);
    EXPECT_EQ(inner, 0);
    rig.engine.frame(0.02);
    EXPECT_EQ(inner, 1);
}

TEST(ServicesQueue, SceneReloadDropsTheGamesCallbackButKeepsTheProvidersPart) {
    QueueRig rig;
    rig.engine.registry().add<Poster>("Poster");
    auto& poster = rig.engine.scene().addComponent<Poster>(rig.engine.scene().createObject("P"));
    bool provider = false, game = false;
    poster.onUpdate = [&] {
        // The first function is the provider's part, the second the game's; the latter may refer
        // to objects that the reload destroys.
        rig.services.post([&] { provider = true; }, [&] { game = true; });
        rig.engine.requestReload();
    };
    rig.engine.frame(0.02); // the request, then the reload at the end of this frame
    rig.engine.frame(0.02);
    EXPECT_TRUE(provider);
    EXPECT_FALSE(game);
}

TEST(ServicesQueue, AThrowingCallbackIsLoggedAndTheRestStillRun) {
    QueueRig rig;
    bool second = false;
    rig.services.post([] { throw std::runtime_error("gone"); });
    rig.services.post([&] { second = true; });
    rig.engine.frame(0.02);
    rig.engine.frame(0.02);
    EXPECT_TRUE(second);
    ASSERT_FALSE(rig.engine.log().lines().empty());
    // The exception is caught around the single callback and its text ends the log line.
    EXPECT_EQ(rig.engine.log().lines().back().text, "error: services: callback: gone");
}

TEST(ServicesCalls, TakeReturnsOnlyNewLinesAndKeepsTheNewestTenThousand) {
    Services s;
    s.record("a");
    s.record("b");
    EXPECT_EQ(s.takeCalls(), (std::vector<std::string>{"a", "b"}));
    // Taking the lines also empties the record.
    EXPECT_TRUE(s.takeCalls().empty());
    // Lines given whole and lines given in pieces share the ring; a kept line's old text never shows through.
    for (int i = 0; i < 25000; ++i) {
        // Odd numbers go in whole and even ones in two pieces, such as "2" and "4998"; for a
        // single digit the second piece is empty.
        const std::string n = std::to_string(i);
        if (i % 2) s.record(n);
        else s.record({n.substr(0, 1), n.substr(1)});
    }
    auto calls = s.takeCalls();
    ASSERT_EQ(calls.size(), Services::kCallCapacity);
    // Of 25000 lines the newest 10000 stay, so the first kept one is 25000 - 10000 = 15000.
    EXPECT_EQ(calls.front(), "15000");
    EXPECT_EQ(calls[1], "15001");
    EXPECT_EQ(calls.back(), "24999");
    // An empty piece adds nothing, and the short lines must not show remains of the longer ones
    // that used the same slots.
    s.record({"la", "", "st"});
    s.record("7");
    EXPECT_EQ(s.takeCalls(), (std::vector<std::string>{"last", "7"}));
}

TEST(ServicesProviders, AMissingProviderIsANamedErrorNotACrash) {
    Services s;
    try {
        s.ads();
        // Reached only when ads() returns normally.
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "services: no ad provider installed");
    }
}
