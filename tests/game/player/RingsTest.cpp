/*
 * Follows the rings from spawning to pickup: the player's collectRing copies groups from a
 * template on a timer, a group drifts left until it passes the edge and removes itself, and a ring
 * touched by the player raises two counters and plays a sound. A last case covers a projectile
 * that vanishes on contact. Most tests advance in steps of 0.02 s, so 500 frames are 10 s of game
 * time.
 */
#include "PlayerFixture.h"

using namespace tw;
using tw::test::PlayerFixture;
using tw::test::playerScene;

namespace {

struct Rings : PlayerFixture {
    spawnRing& groupTemplate() { return *engine.scene().findTemplate("RingGroup")->getComponent<spawnRing>(); }
    SceneObject& group(Vec3 at) {
        return engine.scene().instantiate(*engine.scene().findTemplate("RingGroup"), at, identityRotation());
    }
};

TEST_F(Rings, ThirtySecondsOfPlaySpawnThreeBatchesOfThreeGroupsXDrawnFirst) {
    load();
    groupTemplate().speed = 0; // kept where they spawn, so all can be counted
    frames(499);               // 9.98 s
    EXPECT_EQ(groups(), 0u);
    frames(2);
    ASSERT_EQ(groups(), 3u);
    Random same(1); // the engine's seed; nothing else draws in this scene
    std::size_t i = 0;
    for (SceneObject* o : engine.scene().roots()) {
        if (o->name() != "RingGroup") continue;
        SCOPED_TRACE(i++);
        // Separate declarators fix the order, x before y; as arguments of one call it would be
        // left open. The roots must also come in spawn order for the draws to match.
        const float x = same.range(16.0f, 20.0f), y = same.range(-1.0f, 2.0f);
        EXPECT_EQ(o->position(), Vec3(x, y, -5));
        EXPECT_EQ(o->rotation(), identityRotation());
    }
    frames(1495 - 501); // 29.9 s
    EXPECT_EQ(groups(), 6u);
    frames(10); // 30.1 s: each batch waits from the frame after the one before
    EXPECT_EQ(groups(), 9u);
}

TEST_F(Rings, TenRingsRaiseBothCountersByAHundredAndVanishWithTheSound) {
    std::string rings;
    // All ten lie on the player, so a single step collects them: 10 × 10 = 100, and 7 + 100 = 107
    // for the other counter.
    for (int i = 0; i < 10; ++i)
        rings += R"(, { "name": "Ring", "tag": "ring", "position": [0, 0.5, 0],
                        "components": [ { "type": "BoxCollider", "size": [0.6, 0.6, 0.6], "isTrigger": true } ] })";
    rings += R"(, { "name": "Coin", "tag": "coin", "position": [0, 0.5, 0],
                    "components": [ { "type": "BoxCollider", "size": [0.6, 0.6, 0.6], "isTrigger": true } ] })";
    load(playerScene(rings));
    controller().Score_ring = 7;
    engine.frame(0.02);
    EXPECT_EQ(controller().Score_Player, 100);
    EXPECT_EQ(controller().Score_ring, 107);
    EXPECT_TRUE(engine.scene().findByName("Ring").empty());
    EXPECT_EQ(engine.scene().findByName("Coin").size(), 1u) << "another tag is ignored";
    AudioSource& sound = *at("/Player").getComponent<AudioSource>();
    EXPECT_EQ(sound.clip.name(), "ring");
    EXPECT_TRUE(sound.isPlaying());
    frames(50);
    EXPECT_EQ(controller().Score_Player, 100) << "each ring counts once";
}

TEST_F(Rings, ARingAtTheTopOfTheCountersSaturatesThem) {
    load(playerScene(R"(, { "name": "Ring", "tag": "ring", "position": [0, 0.5, 0],
                            "components": [ { "type": "BoxCollider", "size": [0.6, 0.6, 0.6], "isTrigger": true } ] })"));
    // Only 7 below the largest int, so a ring's 10 must stop at the limit instead of overflowing.
    controller().Score_Player = 2147483640;
    controller().Score_ring = 2147483647;
    engine.frame(0.02);
    EXPECT_EQ(controller().Score_Player, 2147483647);
    EXPECT_EQ(controller().Score_ring, 2147483647);
}

TEST_F(Rings, AGroupAtTwentyDriftingAtThreeReachesMinusTwentyAfterThirteenPointThreeSeconds) {
    load();
    SceneObject& g = group({20, 0, -5});
    const ObjectRef ref = g.ref();
    frames(1); // a copy moves from its next frame on
    // From here 40 units at 3 a second take 800 frames of 0.05 each; the 1e-6 keeps rounding from
    // adding one more.
    const double start = engine.time().time();
    while (engine.time().time() - start < 40.0 / 3.0 - 1e-6) engine.frame(1.0 / 60);
    ASSERT_TRUE(ref.alive());
    EXPECT_NEAR(ref->position().x, -20.0f, 0.06f);
    EXPECT_EQ(ref->position().y, 0.0f);
}

TEST_F(Rings, AtTimeScaleZeroNothingSpawnsAndNothingDrifts) {
    load();
    const ObjectRef g = group({10, 0, -5}).ref();
    engine.time().setTimeScale(0);
    frames(3000); // a minute of real time
    // The one group is the one placed by hand; at normal speed the timer would have added batches.
    EXPECT_EQ(groups(), 1u);
    EXPECT_EQ(g->position().x, 10.0f);
}

TEST_F(Rings, AGroupPastTheLeftEdgeRemovesItself) {
    load();
    // Held as a ref because the object is gone at the end, when only alive() may still be asked.
    const ObjectRef g = group({-29.45f, 0, -5}).ref();
    frames(9); // 0.06 a frame: -29.99
    ASSERT_TRUE(g.alive());
    EXPECT_GT(g->position().x, spawnRing::kLeftEdge);
    frames(1);
    EXPECT_FALSE(g.alive());
    EXPECT_TRUE(engine.scene().findByName("Ring").empty()) << "its rings go with it";
}

TEST_F(Rings, AnUnassignedTemplateIsReportedAndTheTimerKeepsTrying) {
    load();
    at("/Player").getComponent<collectRing>()->rings.reset();
    frames(1005); // 20.1 s
    EXPECT_EQ(groups(), 0u);
    // One line for the firing near 10 s and one near 20 s: the error does not end the routine.
    EXPECT_EQ(logged("error: /Player collectRing.Sec: 'rings': unassigned reference used"), 2u);
}

TEST_F(Rings, AProjectileVanishesOnItsFirst2DCollision) {
    load(playerScene(R"(, { "name": "Shot", "position": [30, 3, 0],
      "components": [ { "type": "Rigidbody2D" }, { "type": "BoxCollider2D", "size": [0.4, 0.4] }, { "type": "Projectile" } ] })"));
    const ObjectRef shot = at("/Shot").ref();
    frames(10);
    ASSERT_TRUE(shot.alive());
    // The road's top is at 0 and the shot is 0.4 high, so a centre above 0.5 has not touched it
    // yet. At x = 30 it falls on the road, which reaches to 40, well away from the player.
    EXPECT_GT(shot->position().y, 0.5f);
    frames(30);
    EXPECT_FALSE(shot.alive());
}

} // namespace
