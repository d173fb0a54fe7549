/*
 * Drives a small scene frame by frame with fixed time steps and checks, after each step, which of
 * three child objects the pose component leaves active.
 */
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "platform/render/RunnerPose.h"

using namespace tw;

TEST(RunnerPose, RunsInTwoAlternatingPosesAndJumpsWhileRisingOrFalling) {
    tw::test::RenderFixture f;
    f.load(R"({"objects": [{"name": "Look", "components": [
        {"type": "RunnerPose", "runA": "/Look/A", "runB": "/Look/B", "jump": "/Look/J", "stride": 0.1}],
      "children": [{"name": "A"}, {"name": "B"}, {"name": "J"}]}]})");
    SceneObject& look = *f.engine.scene().findByPath("/Look");
    auto shown = [&] {
        std::string s;
        // Index 6 is the letter after "/Look/"; two poses active at once would give two letters
        // and fail the comparisons.
        for (const char* p : {"/Look/A", "/Look/B", "/Look/J"})
            if (f.engine.scene().findByPath(p)->activeSelf()) s += p[6];
        return s;
    };
    // Half a stride first, so the running checks fall at 0.05, 0.15 and 0.25 s, clear of the
    // switches at multiples of 0.1.
    f.engine.frame(0.05);
    EXPECT_EQ(shown(), "A");
    f.engine.frame(0.1);
    EXPECT_EQ(shown(), "B");
    f.engine.frame(0.1);
    EXPECT_EQ(shown(), "A");
    // Rising 1 unit in 0.1 s: airborne.
    look.setPosition({0, 1, 0});
    f.engine.frame(0.1);
    EXPECT_EQ(shown(), "J");
    look.setPosition({0, 0.5f, 0});
    f.engine.frame(0.1);
    EXPECT_EQ(shown(), "J");
    // Landed: running again; a pause (time scale 0) keeps whatever pose it had.
    f.engine.frame(0.1);
    EXPECT_NE(shown(), "J");
    const std::string before = shown();
    f.engine.time().setTimeScale(0);
    // With time running, this rise would select the jump pose.
    look.setPosition({0, 3, 0});
    f.engine.frame(0.1);
    f.engine.frame(0.1);
    EXPECT_EQ(shown(), before);
}
