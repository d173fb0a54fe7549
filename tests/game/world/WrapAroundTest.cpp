#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "WorldFixture.h"
#include "game/world/Layers.h"
#include "game/world/Obstacles.h"
#include "platform/core/Random.h"

using namespace tw;
using tw::test::expectNear;

namespace {

constexpr double kDt = 1.0 / 60;

std::vector<const WrapRow*> allWrapRows() {
    std::vector<const WrapRow*> rows;
    for (const WrapRow& r : kLayerRows) rows.push_back(&r);
    for (const WrapRow& r : kWrapObstacleRows) rows.push_back(&r);
    return rows;
}

bool sameRotation(Quat a, Quat b) { return std::abs(glm::dot(a, b)) > 1 - 1e-6f; }

struct WrapFixture : tw::test::WorldFixture {
    // A template carrying the class (referring to itself, as the scene files do) and one placed tile.
    SceneObject* templ = nullptr;
    SceneObject* tile = nullptr;
    WrapAround* mover = nullptr;

    void build(const WrapRow& row, Vec3 at, float speed) {
        templ = &scene.createTemplate("Tile");
        add<WrapAround>(*templ, std::string(row.type)).templ = templ->ref();
        tile = &scene.createObject("Tile");
        tile->setPosition(at);
        mover = &add<WrapAround>(*tile, std::string(row.type));
        mover->templ = templ->ref();
        mover->speed = speed;
    }
};

} // namespace

TEST_F(WrapFixture, EveryClassWrapsOnlyStrictlyPastItsThresholdToItsFixedRestart) {
    for (const WrapRow* row : allWrapRows()) {
        SCOPED_TRACE(std::string(row->type));
        engine.loadScene();
        // Placed at another height and depth, standing still exactly on the threshold: no wrap.
        build(*row, {row->threshold, 7, 9}, 0);
        EXPECT_FLOAT_EQ(dynamic_cast<WrapAround&>(*templ->components()[0]).speed, row->speed);
        engine.frame(kDt);
        ASSERT_EQ(countNamed("Tile"), 1u);
        EXPECT_EQ(tile->position(), Vec3(row->threshold, 7, 9));

        // Just past it: one successor at the table's x, y and z, turned by the table's angles.
        ObjectRef old = tile->ref();
        tile->setPosition({std::nextafter(row->threshold, -1e9f), 7, 9});
        engine.frame(kDt);
        EXPECT_FALSE(old.alive());
        ASSERT_EQ(countNamed("Tile"), 1u);
        SceneObject* next = findLive("Tile");
        EXPECT_EQ(next->parent(), nullptr);
        EXPECT_EQ(next->position(), row->restart);
        EXPECT_TRUE(sameRotation(next->rotation(), eulerDegrees(row->turn)));
        auto* carried = next->getComponent<WrapAround>();
        ASSERT_NE(carried, nullptr);
        EXPECT_EQ(carried->typeName(), row->type);
        EXPECT_FLOAT_EQ(carried->speed, row->speed);

        // Overshoot is dropped: a tile that jumps 10 units past the threshold still restarts exactly.
        engine.loadScene();
        build(*row, {row->threshold + 0.01f, 0, 0}, 600);
        engine.frame(kDt);
        ASSERT_NE(findLive("Tile"), nullptr);
        EXPECT_EQ(findLive("Tile")->position(), row->restart);
    }
}

TEST_F(WrapFixture, PlacedLeftOfThresholdWrapsInItsFirstFrameAndTheCopyMovesFromTheNext) {
    build(kLayerRows[0], {-30, 0, 0}, 1);
    ObjectRef placed = tile->ref();
    engine.frame(kDt);
    EXPECT_FALSE(placed.alive());
    SceneObject* next = findLive("Tile");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->position(), Vec3(23, 0, 0));
    engine.frame(0.5);
    EXPECT_NEAR(next->position().x, 23 - 0.5f, 1e-5);
}

TEST_F(WrapFixture, NegativeSpeedMovesTowardPlusXAndFrameTimeZeroMovesNothing) {
    build(*kWrapObstacleRows, {0, 0, 0}, -4); // MoveMace
    engine.frame(0);
    EXPECT_EQ(tile->position(), Vec3(0, 0, 0));
    engine.time().setTimeScale(0); // a paused game: real frames, no game time
    run(1, kDt);
    EXPECT_EQ(tile->position(), Vec3(0, 0, 0));
    engine.time().setTimeScale(1);
    run(100, 0.1);
    EXPECT_NEAR(tile->position().x, 400, 1e-2);
    EXPECT_EQ(countNamed("Tile"), 1u);
    EXPECT_TRUE(tile->ref().alive());
}

TEST_F(WrapFixture, MissingTemplateCreatesNothingKeepsMovingAndTriesAgain) {
    build(kLayerRows[0], {-30, 0, 0}, 1);
    mover->templ.reset();
    run(0.5, kDt);
    EXPECT_TRUE(tile->ref().alive());
    EXPECT_EQ(countNamed("Tile"), 1u);
    EXPECT_NEAR(tile->position().x, -30.5f, 1e-3);
    EXPECT_EQ(logCount("scene: /Tile SpawnBg1: template 'bg1' is not assigned, nothing created"), 1u);

    mover->templ = templ->ref(); // the next frame tries again and now wraps
    ObjectRef placed = tile->ref();
    engine.frame(kDt);
    EXPECT_FALSE(placed.alive());
    EXPECT_EQ(findLive("Tile")->position(), Vec3(23, 0, 0));
}

TEST_F(WrapFixture, AChainKeepsItsTileCountOverManyPasses) {
    // Three clouds spaced along the layer, a minute of frames: each wrap replaces one tile by one.
    const WrapRow& row = kLayerRows[rowIndex(kLayerRows, "SpawnDclouds")];
    templ = &scene.createTemplate("Cloud");
    add<WrapAround>(*templ, "SpawnDclouds").templ = templ->ref();
    for (float x : {-20.f, 0.f, 20.f}) scene.instantiate(*templ, {x, 0, 0}, identityRotation());
    std::size_t wraps = 0;
    for (int i = 0; i < 3600; ++i) {
        const std::size_t before = scene.liveObjectCount();
        engine.frame(kDt);
        ASSERT_EQ(countNamed("Cloud"), 3u);
        ASSERT_EQ(scene.liveObjectCount(), before);
        scene.forEach([&](const SceneObject& o) { wraps += o.position().x == row.restart.x; });
    }
    // 60 s at 4 units/s is 240 units: a little over five passes of 46 units for the three tiles.
    EXPECT_GE(wraps, 15u);
}

TEST_F(WrapFixture, TheEagleCopyIsTurnedSoItsSpeedSignDecidesItsWorldDirection) {
    // Turned −160°, its own −x points along (0.940, 0, −0.342).
    const WrapRow& eagle = kWrapObstacleRows[rowIndex(kWrapObstacleRows, "moveEagle")];
    for (float speed : {3.0f, -3.0f}) {
        SCOPED_TRACE(speed);
        engine.loadScene();
        build(eagle, {-90, 0, 0}, speed);
        dynamic_cast<WrapAround&>(*templ->components()[0]).speed = speed;
        engine.frame(kDt);
        SceneObject* copy = findLive("Tile");
        ASSERT_NE(copy, nullptr);
        const Vec3 start = copy->position();
        run(1, 0.1);
        const Vec3 moved = copy->position() - start;
        const float sign = speed > 0 ? 1.0f : -1.0f;
        expectNear(moved, sign * Vec3(0.9397f * 3, 0, -0.3420f * 3), 1e-3f);
    }
    // With speed −3 it comes back: 93.16 / 2.819 ≈ 33.05 s after it was created.
    ObjectRef first = findLive("Tile")->ref();
    run(31.8, 0.1);
    EXPECT_TRUE(first.alive());
    run(0.4, 0.1);
    EXPECT_FALSE(first.alive());
}

// The scene's spread draws each copy's place from the run's random source: the same seed the same place,
// six seeds more than one place, never outside the range; at 0 nothing is drawn at all.
TEST_F(WrapFixture, SpreadAndFirstSpreadDrawFromTheRunsSeedWithinTheirRange) {
    const WrapRow& row = kWrapObstacleRows[rowIndex(kWrapObstacleRows, "MoveMace")];
    auto wrapOnce = [&](std::uint32_t seed, float spread, float firstSpread) {
        engine.loadScene();
        engine.random().seed(seed);
        build(row, {row.threshold + 20, 0, 0}, 0);
        dynamic_cast<WrapAround&>(*templ->components()[0]).spread = spread;
        mover->spread = spread;
        mover->firstSpread = firstSpread;
        engine.frame(kDt); // start: the first spread moves the placed tile
        const float placed = tile->position().x;
        tile->setPosition({std::nextafter(row.threshold, -1e9f), 0, 0});
        engine.frame(kDt);
        SceneObject* copy = findLive("Tile");
        return std::pair{placed, copy ? copy->position().x : std::nanf("")};
    };
    std::vector<float> restarts, starts;
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        const auto [placed, restart] = wrapOnce(seed, 6, 2);
        EXPECT_GE(placed, row.threshold + 20);
        EXPECT_LE(placed, row.threshold + 22);
        EXPECT_GE(restart, row.restart.x);
        EXPECT_LE(restart, row.restart.x + 6);
        EXPECT_EQ(wrapOnce(seed, 6, 2), std::pair(placed, restart)) << "the same seed, the same run";
        restarts.push_back(restart);
        starts.push_back(placed);
    }
    std::sort(restarts.begin(), restarts.end());
    std::sort(starts.begin(), starts.end());
    EXPECT_LT(restarts.front(), restarts.back());
    EXPECT_LT(starts.front(), starts.back());

    // At 0 the table's restart, and the random source untouched.
    const auto [placed, restart] = wrapOnce(5, 0, 0);
    EXPECT_EQ(placed, row.threshold + 20);
    EXPECT_EQ(restart, row.restart.x);
    Random fresh(5);
    EXPECT_EQ(engine.random().range(0.0f, 1.0f), fresh.range(0.0f, 1.0f));
}
