/*
 * Checks components that replay an animation and a sound at a fixed period, and a propeller that
 * swaps a still object for a spinning one while its motor runs. The fixture gives an object both
 * things to play before it adds the repeater. The tests then step frames and watch the playing
 * state, the scheduler's count, the log or the rotation.
 */
#include "game/world/Repeaters.h"
#include "WorldFixture.h"
#include "platform/animation/Animation.h"
#include "platform/animation/Types.h"

using namespace tw;

namespace {
struct RepeaterFixture : tw::test::WorldFixture {
    AudioClip hum{"hum", 1.0f, {}, {}};
    RepeaterFixture() { registerAnimationTypes(engine.registry()); }

    SceneObject& plane(const std::string& type) {
        SceneObject& o = scene.createObject(type);
        auto& anim = scene.addComponent<Animation>(o);
        // The keys span two seconds and the clip ends by itself, so each replay shows as a change
        // from not playing to playing.
        anim.clip.keys = {KeyFrame{0, Vec3(0, 0, 0), std::nullopt, std::nullopt},
                          KeyFrame{2, Vec3(4, 0, 0), std::nullopt, std::nullopt}};
        auto& source = scene.addComponent<AudioSource>(o);
        source.clip = ClipRef{&hum};
        scene.attach(source);
        add(o, type);
        return o;
    }
};
} // namespace

TEST_F(RepeaterFixture, SecPlaysTheAnimationAndSoundEveryPeriodAndIsNeverScheduledTwice) {
    for (const RepeaterRow& row : kRepeaterRows) {
        SCOPED_TRACE(std::string(row.type));
        engine.loadScene(); // a fresh scene: objects, routines and scheduled calls
        SceneObject& o = plane(std::string(row.type));
        auto& anim = *o.getComponent<Animation>();
        std::vector<double> plays;
        const double before = engine.time().time();
        // 5000 frames of 0.02 s make 100 s, which has to hold at least two plays for each row.
        for (int i = 0; i < 50 * 100; ++i) {
            const bool was = anim.isPlaying();
            engine.frame(0.02);
            // Checked after every frame: a second pending call would mean that the repeats pile
            // up.
            ASSERT_LE(engine.scheduler().count(), 1u);
            // Only the change to playing counts as a play, not the frames during which it goes on.
            if (anim.isPlaying() && !was) {
                plays.push_back(engine.time().time() - before);
                EXPECT_TRUE(o.getComponent<AudioSource>()->isPlaying());
            }
        }
        // The first N seconds after the first frame; each later one N after the frame that follows.
        ASSERT_GE(plays.size(), 2u);
        // The tolerance is just over one frame, since a play can only be seen at a frame's end.
        EXPECT_NEAR(plays[0], 0.02 + row.period, 0.021);
        EXPECT_NEAR(plays[1] - plays[0], row.period + 0.02, 0.021);
    }
}

TEST_F(RepeaterFixture, MissingAnimationIsReportedOnce) {
    SceneObject& o = scene.createObject("Alien");
    add(o, "moveAlien");
    run(70, 0.5);
    // 140 frames have passed, so a line logged on each of them would fail the exact count, as
    // would none.
    EXPECT_EQ(logCount("scene: /Alien moveAlien: no Animation on the object to play"), 1u);
    EXPECT_EQ(logCount("scene: /Alien moveAlien: no AudioSource on the object to play"), 1u);
}

TEST_F(RepeaterFixture, ThePropellerSpinsAtAThousandDegreesASecondWhileTheMotorRuns) {
    SceneObject& body = scene.createObject("Plane");
    SceneObject& still = scene.createObject("prop", &body);
    SceneObject& blur = scene.createObject("propBlured", &body);
    auto& p = add<Plane>(body, "Plane");
    p.prop = still.ref();
    p.propBlured = blur.ref();

    engine.frame(1.0 / 60);
    EXPECT_TRUE(still.activeSelf());
    EXPECT_FALSE(blur.activeSelf());
    EXPECT_EQ(blur.localRotation(), identityRotation());

    p.engenOn = true;
    engine.frame(1.0 / 60);
    EXPECT_FALSE(still.activeSelf());
    EXPECT_TRUE(blur.activeSelf());
    // 1000 / 60 ≈ 16.7° about its own x.
    const Quat turned = blur.localRotation();
    EXPECT_NEAR(glm::degrees(glm::angle(turned)), 1000.0f / 60, 1e-3);
    // The same turn can be given about x or about minus x, hence the absolute value.
    EXPECT_NEAR(std::abs(glm::axis(turned).x), 1, 1e-5);
    engine.frame(0.1);
    // Multiplying by the inverse of the earlier rotation leaves only this frame's turn: 1000 × 0.1
    // = 100°.
    EXPECT_NEAR(glm::degrees(glm::angle(glm::inverse(turned) * blur.localRotation())), 100, 1e-2);

    engine.time().setTimeScale(0); // paused: it stops turning
    engine.frame(0.1);
    // Read after one paused frame and compared after another, so the compared frame is paused from
    // start to end.
    const Quat paused = blur.localRotation();
    engine.frame(0.1);
    EXPECT_EQ(blur.localRotation(), paused);
}
