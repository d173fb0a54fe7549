/*
 * Checks a spawner that creates a copy of its template below a resting place, raises it at a
 * steady rate and pulls it back when it is displaced.
 */
#include "WorldFixture.h"
#include "game/world/Layers.h"

using namespace tw;
using RoadFixture = tw::test::WorldFixture;

TEST_F(RoadFixture, SpawnRoadRaisesItsCopyOntoTheRestOnThe37thFrame) {
    SceneObject& templ = scene.createTemplate("Road");
    SceneObject& riser = scene.createObject("Riser");
    auto& spawn = add<SpawnRoad>(riser, "SpawnRoad");
    spawn.road = templ.ref();

    engine.frame(1.0 / 60);
    SceneObject* road = spawn.roadInstance().get();
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(road->parent(), nullptr);
    EXPECT_NEAR(road->position().y, -12 + 13.0f / 60, 1e-5);
    // Each frame raises the copy by 13/60 ≈ 0.217. After 36 frames it is at −12 + 7.8 = −4.2, and
    // the 37th would pass −4, so it stops exactly there.
    for (int frame = 2; frame <= 36; ++frame) engine.frame(1.0 / 60);
    EXPECT_LT(road->position().y, -4);
    engine.frame(1.0 / 60);
    EXPECT_EQ(road->position(), Vec3(0, -4, 0));

    // Moved away, it is pulled back at 13 units per second.
    road->setPosition({1, -4, 0});
    engine.frame(0.05);
    EXPECT_NEAR(road->position().x, 1 - 0.65f, 1e-5);
    // Half a second allows 6.5 units but only 0.35 are left, so it must land without overshooting.
    engine.frame(0.5);
    EXPECT_EQ(road->position(), Vec3(0, -4, 0));

    // Gone: nothing happens.
    scene.destroy(*road);
    engine.frame(1.0 / 60);
    engine.frame(1.0 / 60);
    EXPECT_FALSE(spawn.roadInstance().alive());
}

TEST_F(RoadFixture, SpawnRoadWithoutItsTemplateLogsAndDoesNothing) {
    SceneObject& riser = scene.createObject("Riser");
    add<SpawnRoad>(riser, "SpawnRoad");
    engine.frame(1.0 / 60);
    engine.frame(1.0 / 60);
    EXPECT_EQ(logCount("scene: /Riser SpawnRoad: template 'road' is not assigned"), 1u);
    // The one object left is the riser itself.
    EXPECT_EQ(scene.liveObjectCount(), 1u);
}
