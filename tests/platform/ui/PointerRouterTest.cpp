/*
 * Checks how pointer presses and releases, from fingers or from script calls, find the object that
 * receives them. One small scene, loaded anew for each test, holds overlapping, covered, faded and
 * non-target images, and a Probe on the interesting ones writes down the moments it is sent. Tests
 * put events into the router, run a frame so that they are delivered, then compare the Probe's
 * text; what a script call returns is compared without waiting for the frame. A press belongs to
 * the object it landed on until its own pointer is released.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/Widgets.h"

using namespace tw;
using tw::test::rectAt;

namespace {

// Records the pointer moments it receives.
struct Probe : Behaviour {
    // Moments are appended in arrival order, so a single comparison catches a missing, repeated or
    // misplaced one.
    std::string seen;
    void onPointerDown() override { seen += "down "; }
    void onPointerUp() override { seen += "up "; }
    void onPointerClick() override { seen += "click "; }
};

// Probe must be registered before the load, because the scene text names it as a component type.
struct Routing : ::testing::Test, tw::test::UiFixture {
    Routing() {
        engine.registry().add<Probe>("Probe");
        // A and B overlap at (150, 150); B is later, so on top. Deco has no handler and covers D.
        load(std::string(R"({"objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [
          {"name": "A", "components": [)") +
             rectAt(0, 0, 200, 200) + R"(, {"type": "Image"}, {"type": "Probe"}]},
          {"name": "B", "components": [)" +
             rectAt(100, 100, 200, 200) + R"(, {"type": "Image"}, {"type": "Probe"}],
           "children": [{"name": "Icon", "components": [)" +
             rectAt(120, 120, 20, 20) + R"(, {"type": "Image"}]}]},
          {"name": "D", "components": [)" +
             rectAt(500, 0, 100, 100) + R"(, {"type": "Image"}, {"type": "Probe"}]},
          {"name": "Deco", "components": [)" +
             rectAt(500, 0, 100, 100) + R"(, {"type": "Image"}]},
          {"name": "Group", "components": [{"type": "CanvasGroup"}], "children": [
            {"name": "E", "components": [)" +
             rectAt(800, 0, 100, 100) + R"(, {"type": "Image"}, {"type": "Probe"}]}]},
          {"name": "Quiet", "components": [)" +
             rectAt(1000, 0, 100, 100) + R"(, {"type": "Image", "raycastTarget": false}, {"type": "Probe"}]}
        ]}]})");
    }
    std::string seen(const char* path) { return at(path).getComponent<Probe>()->seen; }
};

} // namespace

TEST_F(Routing, ClickGoesToTheTopmostTargetAndBubblesFromAChildWithoutHandler) {
    router().pointerDown({150, 150});
    router().pointerUp({150, 150});
    // (130, 130) also lies inside A, but the icon on top has no handler, so its parent B gets the
    // click and not the object beneath. Both clicks wait for the same frame and keep their order.
    router().pointerDown({130, 130}); // on B's icon
    router().pointerUp({130, 130});
    engine.frame(0.02);
    EXPECT_EQ(seen("/C/A"), "");
    EXPECT_EQ(seen("/C/B"), "down up click down up click ");
}

TEST_F(Routing, ReleaseElsewhereGivesUpButNoClick) {
    // (50, 50) is inside A only and (250, 250) inside B only: the release goes to the object that
    // was pressed, and B hears nothing.
    router().pointerDown({50, 50});
    router().pointerUp({250, 250});
    engine.frame(0.02);
    EXPECT_EQ(seen("/C/A"), "down up ");
    EXPECT_EQ(seen("/C/B"), "");
}

TEST_F(Routing, ScriptEventsSayWhyAnObjectGetsNothing) {
    EXPECT_EQ(router().click(at("/C/D")), "covered by /C/Deco");
    EXPECT_EQ(router().click(at("/C/Quiet")), "not a pointer target");
    EXPECT_EQ(router().click(at("/C/Deco")), "not a pointer target");
    at("/C/A").setActive(false);
    // B also covers A's centre, yet the answer is "hidden": an object's own state is reported
    // ahead of what lies over it.
    EXPECT_EQ(router().click(at("/C/A")), "hidden");
    at("/C/Group").getComponent<CanvasGroup>()->alpha = 0;
    EXPECT_EQ(router().click(at("/C/Group/E")), "hidden");
    // Alpha goes back to 1 first, since a faded group would answer "hidden" before its
    // interactable flag mattered.
    at("/C/Group").getComponent<CanvasGroup>()->alpha = 1;
    at("/C/Group").getComponent<CanvasGroup>()->interactable = false;
    EXPECT_EQ(router().press(at("/C/Group/E")), "not interactable");
    at("/C").getComponent<Canvas>()->setEnabled(false);
    EXPECT_EQ(router().click(at("/C/B")), "hidden");
    // The frame would deliver anything a refused call had left waiting.
    engine.frame(0.02);
    for (const char* p : {"/C/A", "/C/B", "/C/D", "/C/Group/E", "/C/Quiet"}) EXPECT_EQ(seen(p), "") << p;
}

TEST_F(Routing, ScriptPressAndReleaseAreSeparateFrames) {
    // B overlaps A's centre.
    at("/C/B").setActive(false);
    EXPECT_EQ(router().press(at("/C/A")), "");
    engine.frame(0.02);
    EXPECT_EQ(seen("/C/A"), "down ");
    EXPECT_EQ(router().pressed().get(), &at("/C/A"));
    EXPECT_EQ(router().release(at("/C/A")), "");
    engine.frame(0.02);
    EXPECT_EQ(seen("/C/A"), "down up click ");
    EXPECT_FALSE(router().pressed().alive());
}

TEST_F(Routing, AHiddenPressedObjectStillGetsItsRelease) {
    router().pointerDown({50, 50});
    engine.frame(0.02);
    at("/C/A").setActive(false);
    // The point is still within A's rectangle, but A is no longer shown, so it gets the up that
    // ends its press and no click.
    router().pointerUp({50, 50});
    engine.frame(0.02);
    EXPECT_EQ(seen("/C/A"), "down up ");
}

TEST_F(Routing, MenusTakeTheFirstPointerOnlyAndEachReleaseEndsItsOwnPress) {
    router().pointerDown({50, 50}, 1);  // A
    router().pointerDown({850, 50}, 2); // E, while A is held: nothing
    // This release belongs to a pointer that holds nothing, so it must not end pointer 1's press
    // on A.
    router().pointerUp({850, 50}, 2);
    engine.frame(0.02);
    EXPECT_EQ(seen("/C/Group/E"), "");
    EXPECT_EQ(router().pressed(1).get(), &at("/C/A"));
    EXPECT_FALSE(router().held(2));
    router().pointerUp({50, 50}, 1);
    router().pointerDown({850, 50}, 2); // once A is let go, the next press is taken
    router().pointerUp({850, 50}, 2);
    engine.frame(0.02);
    EXPECT_EQ(seen("/C/A"), "down up click ");
    EXPECT_EQ(seen("/C/Group/E"), "down up click ");
    EXPECT_EQ(seen("/C/B"), "");
}

TEST_F(Routing, AFingerNearASmallTargetPressesItUnlessSomethingCoversIt) {
    // E is 100 wide at x 800..900; D at 500..600 lies under Deco. A fingertip of 160 units.
    const struct {
        Vec2 finger;
        Vec2 aim;
        const char* why;
    } cases[] = {
        {{850, 50}, {850, 50}, "on a target: where it is"},
        {{925, 50}, {899, 50}, "beside E, within the fingertip: E's nearest point"},
        {{950, 50}, {950, 50}, "farther than the fingertip: nowhere else"},
        {{470, 50}, {470, 50}, "beside D, which Deco covers: not through the cover"},
        {{850, 120}, {850, 99}, "above E, within the fingertip: E's nearest point"},
    };
    // E's right edge is at 900: a finger 25 units past it is drawn in to 899, just inside the
    // edge, while one 50 units past keeps its own point. Only the aimed point is checked; no press
    // is made.
    for (const auto& c : cases) {
        const Vec2 aim = router().fingerAim(c.finger, 160);
        EXPECT_NEAR(aim.x, c.aim.x, 0.01f) << c.why;
        EXPECT_NEAR(aim.y, c.aim.y, 0.01f) << c.why;
    }
}
