/*
 * Checks 2D physics on small scenes loaded from JSON: circle queries by layer, the calls when a
 * collision begins, and a body added to a world that has been at rest. Queries go straight to the
 * physics module and need no step before them. Time moves only through the fixture's steps of 0.02
 * s, while Recorder components note the name of the other object at each collision begin.
 */
#include <gtest/gtest.h>

#include "PhysicsFixture.h"

using namespace tw;
using tw::test::PhysicsFixture;

namespace {

struct World2D : PhysicsFixture, ::testing::Test {
    Physics2D& flat() { return engine.module<Physics2D>(); }
};

TEST_F(World2D, OverlapCircleSeesOnlyTheGivenLayersAndFollowsTheObjects) {
    load(R"({ "objects": [
      { "name": "Ground", "layer": 8, "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider2D", "size": [10, 1] } ] },
      { "name": "Crate", "layer": 9, "position": [20, 0.5, 0], "components": [ { "type": "BoxCollider2D" } ] } ] })");
    // The ground is 10 by 1 around (0, -0.5), so it spans x from -5 to 5 and its top lies at y =
    // 0. A circle of radius 0.2 at y = 0.1 reaches down to -0.1 and touches it; at y = 0.3 it
    // stops at 0.1.
    const LayerMask ground = LayerMask::of(8);
    EXPECT_EQ(flat().overlapCircle({0, 0.1f}, 0.2f, ground), at("/Ground").getComponent<Collider2D>());
    EXPECT_EQ(flat().overlapCircle({0, 0.3f}, 0.2f, ground), nullptr);  // just above the top
    EXPECT_EQ(flat().overlapCircle({20, 0.5f}, 0.2f, ground), nullptr); // another layer
    EXPECT_NE(flat().overlapCircle({20, 0.5f}, 0.2f, LayerMask::all()), nullptr);
    EXPECT_NE(flat().overlapCircle({5.15f, -0.5f}, 0.2f, ground), nullptr); // the right end within the radius
    EXPECT_EQ(flat().overlapCircle({5.25f, -0.5f}, 0.2f, ground), nullptr); // and just beyond it
    // The corner is at (5, 0), so the centre is 0.141 away. The next point is within 0.2 on each
    // axis but not in a straight line, which a test of bounding boxes alone would miss.
    EXPECT_NE(flat().overlapCircle({5.1f, 0.1f}, 0.2f, ground), nullptr);   // near the corner
    EXPECT_EQ(flat().overlapCircle({5.15f, 0.15f}, 0.2f, ground), nullptr); // 0.212 from it

    at("/Ground").setPosition({30, -0.5f, 0}); // seen at once, before any step
    EXPECT_EQ(flat().overlapCircle({0, 0.1f}, 0.2f, ground), nullptr);
    EXPECT_NE(flat().overlapCircle({30, 0.1f}, 0.2f, ground), nullptr);
    at("/Ground").setActive(false);
    EXPECT_EQ(flat().overlapCircle({30, 0.1f}, 0.2f, ground), nullptr);
}

TEST_F(World2D, CollisionBeginsReachBothObjectsOnce) {
    load(R"({ "physics": { "gravity": [0, -30, 0] }, "objects": [
      { "name": "Ground", "position": [0, -0.5, 0],
        "components": [ { "type": "BoxCollider2D", "size": [10, 1] }, { "type": "Recorder" } ] },
      { "name": "Drop", "position": [0, 2, 0],
        "components": [ { "type": "Rigidbody2D" }, { "type": "BoxCollider2D" }, { "type": "Recorder" } ] } ] })");
    // The ground counts as a body although it has no Rigidbody2D.
    EXPECT_EQ(flat().bodyCount(), 2u); // built as the scene loaded, not by the first step
    steps(10);
    // Ten steps are 0.2 s, a fall of about 0.5 × 30 × 0.2² = 0.6 from y = 2, so the box is still
    // well above its resting height of 0.5. Landing takes a fall of 1.5, some 0.32 s or 16 steps.
    EXPECT_TRUE(rec("/Drop").begins2D.empty());
    EXPECT_GT(at("/Drop").position().y, 0.6f);
    steps(60);
    EXPECT_NEAR(at("/Drop").position().y, 0.5f, 1e-3);
    // The box goes on resting for many steps after it lands, yet the list holds a single entry: a
    // lasting contact does not begin again.
    EXPECT_EQ(rec("/Drop").begins2D, std::vector<std::string>{"Ground"});
    EXPECT_EQ(rec("/Ground").begins2D, std::vector<std::string>{"Drop"});
}

TEST_F(World2D, ABodyCopiedAfterQuietStepsOfStaticVolumesFallsAndLands) {
    // A world of static volumes that nothing moves needs no step; a body that comes later still gets them.
    load(R"({ "physics": { "gravity": [0, -30, 0] },
      "templates": [ { "name": "Drop",
        "components": [ { "type": "Rigidbody2D" }, { "type": "BoxCollider2D" }, { "type": "Recorder" } ] } ],
      "objects": [ { "name": "Ground", "position": [0, -0.5, 0],
        "components": [ { "type": "BoxCollider2D", "size": [10, 1] }, { "type": "Recorder" } ] } ] })");
    steps(20);
    SceneObject& drop = engine.scene().instantiate(*engine.scene().findTemplate("Drop"), {0, 2, 0}, identityRotation());
    steps(60);
    EXPECT_NEAR(drop.position().y, 0.5f, 1e-3);
    // The name is read from the copy, so the check does not depend on how copies are named.
    EXPECT_EQ(rec("/Ground").begins2D, std::vector<std::string>{drop.name()});
}

} // namespace
