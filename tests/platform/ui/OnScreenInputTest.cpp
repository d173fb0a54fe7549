#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/input/Input.h"
#include "platform/ui/OnScreenInput.h"
#include "platform/ui/Widgets.h"

using namespace tw;
using tw::test::rectAt;

namespace {

// A stick centred at (200, 200) with radius 100 and a knob, and a jump button.
struct OnScreen : ::testing::Test, tw::test::UiFixture {
    Input* input = nullptr;
    OnScreen() {
        input = &engine.addModule(std::make_unique<Input>());
        input->declareAxis("Horizontal");
        input->declareButton("Jump");
        load(std::string(R"({"objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [
          {"name": "Stick", "components": [)") +
             rectAt(100, 100, 200, 200) +
             R"(, {"type": "Image"}, {"type": "Joystick", "radius": 100, "handle": "/C/Stick/Knob"}], "children": [
             {"name": "Knob", "components": [)" +
             rectAt(150, 150, 100, 100) + R"(, {"type": "Image", "raycastTarget": false}]}]},
          {"name": "Jump", "components": [)" +
             rectAt(1600, 100, 200, 200) + R"(, {"type": "Image"}, {"type": "TouchButton"}]}]}]})");
    }
};

} // namespace

// The axis is the pointer's offset from the stick's centre divided by the radius: x 250 gives (250
// - 200) / 100 = 0.5, and the knob's corner moves by the same 50 units, from 150 to 200.
TEST_F(OnScreen, DragGivesTheAxisWithinTheRadiusAndRecentresOnRelease) {
    auto& r = router();
    r.pointerDown({250, 200});
    engine.frame(0.02);
    EXPECT_FLOAT_EQ(input->axis("Horizontal"), 0.5f);
    EXPECT_EQ(at("/C/Stick/Knob").getComponent<RectTransform>()->offsetMin, Vec2(200, 150));
    r.pointerMove({50, 200}); // beyond the radius, to the left
    engine.frame(0.02);
    EXPECT_FLOAT_EQ(input->axis("Horizontal"), -1.0f);
    // The offset (100, 100) scales to (1, 1), whose length 1.414 is cut to 1, leaving 0.7071 on
    // each axis.
    r.pointerMove({300, 300}); // diagonal: the length is clamped to 1
    engine.frame(0.02);
    EXPECT_NEAR(input->axis("Horizontal"), 0.70710678f, 1e-5);
    r.pointerUp({900, 900}); // released off the stick
    engine.frame(0.02);
    EXPECT_EQ(input->axis("Horizontal"), 0);
    EXPECT_EQ(at("/C/Stick/Knob").getComponent<RectTransform>()->offsetMin, Vec2(150, 150));
}

// The pointer is never released and no frame runs after hiding, so the axis must drop to 0 at
// once.
TEST_F(OnScreen, AHiddenStickSaysNothing) {
    router().pointerDown({300, 200});
    engine.frame(0.02);
    at("/C/Stick").setActive(false);
    EXPECT_EQ(input->axis("Horizontal"), 0);
}

TEST_F(OnScreen, TouchButtonHoldsItsButtonWhilePressed) {
    EXPECT_FALSE(input->button("Jump"));
    router().pointerDown({1700, 200});
    engine.frame(0.02);
    EXPECT_TRUE(input->button("Jump"));
    // This point lies outside the button, so the release must reach the control that took the
    // press.
    router().pointerUp({10, 10});
    engine.frame(0.02);
    EXPECT_FALSE(input->button("Jump"));
}

TEST_F(OnScreen, TwoFingersSteerAndJumpInEitherOrderEachKeepingItsOwn) {
    // Finger 1 on the stick, pushed right; finger 2 on Jump; in both orders.
    for (const bool stickFirst : {true, false}) {
        SCOPED_TRACE(stickFirst ? "stick first" : "jump first");
        auto& r = router();
        if (stickFirst) r.pointerDown({300, 200}, 1);
        r.pointerDown({1700, 200}, 2);
        if (!stickFirst) r.pointerDown({300, 200}, 1);
        engine.frame(0.02);
        EXPECT_FLOAT_EQ(input->axis("Horizontal"), 1);
        EXPECT_TRUE(input->button("Jump"));
        // Each finger's moves go to its own control.
        r.pointerMove({150, 200}, 1);
        r.pointerMove({1650, 250}, 2);
        engine.frame(0.02);
        EXPECT_FLOAT_EQ(input->axis("Horizontal"), -0.5f);
        EXPECT_TRUE(input->button("Jump"));
        r.pointerUp({1650, 250}, 2);
        engine.frame(0.02);
        EXPECT_FALSE(input->button("Jump"));
        EXPECT_FLOAT_EQ(input->axis("Horizontal"), -0.5f);
        r.pointerUp({150, 200}, 1);
        engine.frame(0.02);
        EXPECT_EQ(input->axis("Horizontal"), 0);
    }
}

TEST_F(OnScreen, AFingerSlidingOffItsControlKeepsItAndPressesNothingElse) {
    auto& r = router();
    r.pointerDown({250, 200}, 1);
    r.pointerMove({1700, 200}, 1); // the stick's finger slides right across the Jump button
    engine.frame(0.02);
    EXPECT_FLOAT_EQ(input->axis("Horizontal"), 1);
    EXPECT_FALSE(input->button("Jump"));
    // A second finger on the stick that finger 1 holds takes nothing; Jump's finger sliding onto the stick
    // leaves the stick alone and Jump held until it lifts.
    r.pointerDown({150, 200}, 2);
    r.pointerDown({1700, 200}, 3);
    r.pointerMove({200, 200}, 3);
    engine.frame(0.02);
    EXPECT_FLOAT_EQ(input->axis("Horizontal"), 1);
    EXPECT_TRUE(input->button("Jump"));
    r.pointerUp({200, 200}, 3);
    r.pointerUp({150, 200}, 2);
    engine.frame(0.02);
    EXPECT_FALSE(input->button("Jump"));
    EXPECT_FLOAT_EQ(input->axis("Horizontal"), 1) << "the stick is still finger 1's";
    r.pointerUp({1700, 200}, 1);
    engine.frame(0.02);
    EXPECT_EQ(input->axis("Horizontal"), 0);
}
