/*
 * Plays key-frame clips on one loaded object and compares its pose after frames of known length.
 * The fixture registers the animation types, and load builds a scene around the clip text a test
 * supplies. The tests cover playing once on game time, channels a clip does not mention, and the
 * errors for malformed clips.
 */
#include <gtest/gtest.h>

#include "platform/animation/Animation.h"
#include "platform/animation/Types.h"
#include "platform/core/Engine.h"
#include "platform/data/SceneLoader.h"

using namespace tw;

namespace {

struct AnimationFixture : ::testing::Test {
    Engine engine{{.echoLog = false}};
    AnimationFixture() { registerAnimationTypes(engine.registry()); }

    // The clip goes into the scene text as it is, so it must be a complete JSON value; malformed
    // ones are passed on purpose. The object starts at 5, 5, 5, a place no key uses, so a position
    // that was never written can be told from an animated one.
    void load(const std::string& clip) {
        loadSceneText(engine, "anim.json",
                      R"({"objects": [{"name": "Plane", "position": [5, 5, 5],
                          "components": [{"type": "Animation", "clip": )" +
                          clip + "}]}]}");
    }
    // Both helpers follow their pointers unchecked, so they may be used only after load has
    // succeeded.
    SceneObject& plane() { return *engine.scene().findByPath("/Plane"); }
    Animation& anim() { return *plane().getComponent<Animation>(); }
};

// inverse(a) * b is the turn that leads from a to b, so its angle tells how far apart they are,
// whatever the axis.
float angleBetween(Quat a, Quat b) { return glm::degrees(glm::angle(glm::inverse(a) * b)); }

} // namespace

TEST_F(AnimationFixture, PlaysTheDefaultClipOnceFromTheStartOnGameTime) {
    load(R"([{"time": 0, "position": [0, 0, 0], "rotation": [0, 0, 0]},
              {"time": 1, "position": [2, 0, 0], "rotation": [0, 90, 0]},
              {"time": 2, "position": [2, 4, 0], "rotation": [0, 90, 0]}])");
    engine.frame(0.1);
    EXPECT_EQ(plane().localPosition(), Vec3(5, 5, 5)); // nothing plays until asked
    EXPECT_FALSE(anim().isPlaying());

    anim().play();
    EXPECT_EQ(plane().localPosition(), Vec3(0, 0, 0)); // the first key at once
    // Halfway between the first two keys: x is half of 2, and the turn is 45 of the 90 degrees.
    engine.frame(0.5);
    EXPECT_NEAR(plane().localPosition().x, 1, 1e-5);
    EXPECT_NEAR(angleBetween(plane().localRotation(), identityRotation()), 45, 1e-3);

    engine.time().setTimeScale(0); // paused: game time stands, so does the clip
    engine.frame(0.5);
    engine.frame(0.5);
    EXPECT_NEAR(plane().localPosition().x, 1, 1e-5);
    engine.time().setTimeScale(1);
    // The clip stood at 0.5 s during the pause, so these two frames bring it to 1.5 s, halfway
    // from y 0 to y 4. Had the paused second counted, it would already have ended.
    engine.frame(0.5);
    engine.frame(0.5);
    EXPECT_NEAR(plane().localPosition().y, 2, 1e-5);
    EXPECT_TRUE(anim().isPlaying());
    engine.frame(0.5);
    engine.frame(0.5); // past the end: the last pose holds and the clip stops
    EXPECT_EQ(plane().localPosition(), Vec3(2, 4, 0));
    EXPECT_FALSE(anim().isPlaying());

    anim().play(); // again from the start
    // A quarter of the way to the first x of 2 gives 0.5. y is back at 0, so nothing of the
    // previous run's end pose remains.
    engine.frame(0.25);
    EXPECT_NEAR(plane().localPosition().x, 0.5f, 1e-5);
    EXPECT_NEAR(plane().localPosition().y, 0, 1e-5);
}

TEST_F(AnimationFixture, ChannelsNotInTheClipKeepTheirValues) {
    load(R"([{"time": 0, "scale": [1, 1, 1]}, {"time": 1, "scale": [3, 1, 1]}])");
    anim().play();
    engine.frame(0.5);
    EXPECT_NEAR(plane().localScale().x, 2, 1e-5);
    EXPECT_EQ(plane().localPosition(), Vec3(5, 5, 5));
}

TEST_F(AnimationFixture, BadClipsAreRejectedWithFileLocationAndProblem) {
    // Keys are counted from 0, and key 0 decides which channels the others must have. Equal times
    // are refused as well as falling ones. The first row spells out the file and the place in the
    // scene; the others give only the part that differs, as the message is searched for the text.
    const std::pair<const char*, const char*> cases[] = {
        {R"([{"time": 1}, {"time": 1}])",
         "anim.json: /objects/0/components/0/clip: key 1: times must increase (1 after 1)"},
        {R"([{"time": 0, "position": [0, 0, 0]}, {"time": 1}])", "key 1: lacks 'position', unlike key 0"},
        {R"([{"time": 0}, {"time": 1, "scale": [1, 1, 1]}])", "key 1: has 'scale', unlike key 0"},
        {R"([{"position": [0, 0, 0]}])", "key 0: needs a \"time\""},
        {R"([{"time": 0, "colour": 1}])", "key 0: unknown field 'colour'"},
        {R"([{"time": 0, "rotation": [0, 90]}])", "key 0: 'rotation': expected [x, y, z]"},
        {R"([{"time": -1}])", "key 0: time may not be negative"},
        {R"({"time": 0})", "expected a list of key frames"},
    };
    for (const auto& [clip, message] : cases) {
        SCOPED_TRACE(clip);
        try {
            load(clip);
            // Records the failure without leaving the loop, so the remaining clips are still
            // tried.
            ADD_FAILURE() << "accepted";
        } catch (const DataError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}
