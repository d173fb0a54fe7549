/*
 * Checks a strip that moves down a fixed step per frame until its lower edge equals a stop value,
 * and whose looping sound ends once it moves. A test builds the strip at rest, gives it a new stop
 * and step with sendAway, then runs frames and reads the offsets.
 */
#include <gtest/gtest.h>

#include "../menus/MenuFixture.h"
#include "game/controller/ScrollObjects.h"
#include "platform/audio/Audio.h"
#include "platform/ui/Widgets.h"

using namespace tw;

namespace {

struct Strip : ::testing::Test, tw::test::MenuFixture {
    // checkPos equals the starting lower edge, so the strip rests until sendAway changes it.
    void build(int lowerY) {
        load(
            R"({"clips": {"hum": {"wave": "triangle", "from": 220, "seconds": 1}}, "objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [{"name": "S", "components": [
               {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "offsetMin": [3, )" +
            std::to_string(lowerY) + R"(], "offsetMax": [-3, )" + std::to_string(lowerY + 100) +
            R"(]}, {"type": "AudioSource", "clip": "hum", "loop": true}, {"type": "scrollobjects", "checkPos": )" +
            std::to_string(lowerY) + "}]}]}]}");
        engine.frame(1.0 / 60);
    }
    bool sounding() { return comp<AudioSource>("/C/S").isPlaying(); }
    RectTransform& rect() { return comp<RectTransform>("/C/S"); }
    void sendAway() {
        auto& s = comp<scrollobjects>("/C/S");
        s.checkPos = -125;
        s.speed = -10;
    }
};

} // namespace

TEST_F(Strip, FromFiveItMovesThirteenFramesAndRests) {
    build(5);
    for (int i = 0; i < 5; ++i) engine.frame(1.0 / 60);
    EXPECT_EQ(rect().offsetMin.y, 5) << "resting";
    EXPECT_TRUE(sounding());
    sendAway();
    engine.frame(1.0 / 60);
    EXPECT_FALSE(sounding()) << "stopped by the first moving frame";
    // One moving frame has already run; twelve more complete 13 steps of 10, and 5 - 130 = -125.
    for (int i = 0; i < 12; ++i) engine.frame(1.0 / 60);
    EXPECT_EQ(rect().offsetMin.y, -125);
    EXPECT_EQ(rect().offsetMax.y, -25);
    for (int i = 0; i < 5; ++i) engine.frame(1.0 / 60);
    EXPECT_EQ(rect().offsetMin.y, -125);
    EXPECT_FALSE(sounding()) << "resting again does not restart the sound";
    EXPECT_EQ(rect().offsetMin.x, 3);
    EXPECT_EQ(rect().offsetMax.x, -3);
}

TEST_F(Strip, FromZeroItNeverRests) {
    build(0);
    sendAway();
    for (int i = 0; i < 100; ++i) engine.frame(1.0 / 60);
    // Steps of 10 from 0 go from -120 to -130 without equalling -125, so the strip moves in all
    // 100 frames.
    EXPECT_EQ(rect().offsetMin.y, -1000);
}

TEST_F(Strip, ItMovesWhileTheGameIsPaused) {
    build(5);
    // Scale 0 stops game time, but the step is counted in frames.
    engine.time().setTimeScale(0);
    sendAway();
    for (int i = 0; i < 13; ++i) engine.frame(1.0 / 60);
    EXPECT_EQ(rect().offsetMin.y, -125);
}
