/*
 * Steps an engine frame by frame to check movers that travel along their own minus x and die past
 * a limit, and a sea that takes a second step inside a band of x. Cases that need a clean start
 * reload the scene, and the fixture places the objects. Frame times are chosen so that each
 * expected position can be worked out by hand. Where a frame may destroy an object, an ObjectRef
 * is taken beforehand, because a plain reference can't be asked whether its object is still alive.
 */
#include <cmath>

#include "WorldFixture.h"
#include "game/world/Obstacles.h"

using namespace tw;
using tw::test::expectNear;

namespace {
struct MoverFixture : tw::test::WorldFixture {
    // The component goes on last, when the object already has its place and turn.
    SceneObject& place(const std::string& type, Vec3 at, Vec3 turn = {0, 0, 0}) {
        SceneObject& o = scene.createObject(type);
        o.setPosition(at);
        o.setLocalRotation(eulerDegrees(turn));
        add(o, type);
        return o;
    }
};
} // namespace

TEST_F(MoverFixture, OneWayMoversDieOnlyStrictlyPastTheirLimitAndLeaveNoSuccessor) {
    for (const OneWayRow& row : kOneWayRows) {
        SCOPED_TRACE(std::string(row.type));
        engine.loadScene();
        SceneObject& o = place(std::string(row.type), {row.limit, 2, 3});
        auto* mover = o.getComponent<OneWayMover>();
        ASSERT_NE(mover, nullptr);
        EXPECT_FLOAT_EQ(mover->speed, row.speed);
        // With speed 0 the object stays exactly on the limit, so the next frame tests only the
        // comparison: equal is not past.
        mover->speed = 0;
        engine.frame(1.0 / 60);
        EXPECT_TRUE(o.ref().alive());
        // The nearest float below the limit is the smallest possible step past it.
        o.setPosition({std::nextafter(row.limit, -1e9f), 2, 3});
        // A drop of exactly one means that the mover went and nothing was created in its place.
        const std::size_t before = scene.liveObjectCount();
        ObjectRef ref = o.ref();
        engine.frame(1.0 / 60);
        EXPECT_FALSE(ref.alive());
        EXPECT_EQ(scene.liveObjectCount(), before - 1);
    }
}

TEST_F(MoverFixture, TurnedMoversTravelAlongTheirOwnMinusX) {
    // (type, turn about y, world displacement per second at the constructor speed)
    struct Case {
        const char* type;
        float turn;
        Vec3 perSecond;
    };
    const Case cases[] = {
        {"moveCowboy", 0, {7, 0, 0}},                          // speed −7 unturned: away from the limit
        {"moveCowboy", -180, {-7, 0, 0}},                      // the spawned cowboys' turn
        {"MoveBoxi", -130, {0.6428f * 3, 0, -0.7660f * 3}},    // own −x = (0.643, 0, −0.766), speed 3
        {"moveDummy", -130, {-0.6428f * 15, 0, 0.7660f * 15}}, // speed −15 reverses it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.turn));
        engine.loadScene();
        SceneObject& o = place(c.type, {0, -3, 0}, {0, c.turn, 0});
        // Ten frames of 0.1 s make one second, so the displacement equals the speed vector.
        run(1, 0.1);
        expectNear(o.position() - Vec3(0, -3, 0), c.perSecond, 1e-3f);
    }
}

TEST_F(MoverFixture, ACowboyTurnedAroundCrossesFromFifteenInAboutThreePointEightSixSeconds) {
    SceneObject& turned = place("moveCowboy", {15, -3, -8}, {0, -180, 0});
    SceneObject& unturned = place("moveCowboy", {15, -3, -8});
    ObjectRef t = turned.ref();
    // At 7 units a second it stands at 15 − 26.6 = −11.6 after 3.8 s, and 3.9 s would take it to
    // −12.3, so the limit is crossed between the two runs.
    run(3.8, 0.02);
    EXPECT_TRUE(t.alive());
    run(0.1, 0.02);
    EXPECT_FALSE(t.alive());
    run(100, 0.5);
    EXPECT_TRUE(unturned.ref().alive()); // it walks away from the limit for ever
    EXPECT_GT(unturned.position().x, 600);
}

TEST_F(MoverFixture, TheSeaDriftsAtDoubleSpeedInsideTheBand) {
    // speed 2, frame time 0.1: d = 0.2
    const float cases[][2] = {{25, 24.8f}, {0, -0.4f}, {-30, -30.2f}, {20.1f, 19.7f}, {20.2f, 20.0f}, {-19.9f, -20.1f}};
    // The band is judged after the first step: 20.1 goes to 19.9, is inside and steps again to
    // 19.7, while 20.2 lands on the edge at 20.0 and stays there. −19.9 leaves the band with its
    // first step and gets no second.
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        engine.loadScene();
        SceneObject& o = place("moveSea", {c[0], 1, 2});
        engine.frame(0.1);
        EXPECT_NEAR(o.position().x, c[1], 1e-5);
        EXPECT_EQ(o.position().y, 1);
        EXPECT_EQ(o.position().z, 2);
    }
    engine.loadScene();
    SceneObject& still = place("moveSea", {5, 0, 0});
    engine.frame(0);
    EXPECT_EQ(still.position().x, 5);
}
