/*
 * Checks the opacity fades of a canvas, which run as routines advanced by engine frames.
 * FadeOutThreeD moves the opacity to a target over a duration and can switch the canvas off at the
 * end; fadeOutCanvas shows the canvas, holds it, then fades it out. The tests step frames of known
 * length and read the opacity between them.
 */
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "game/menus/CanvasManager.h"
#include "platform/ui/Widgets.h"

using namespace tw;

namespace {

struct Fades : ::testing::Test, tw::test::MenuFixture {
    Fades() {
        load(
            R"({"objects": [{"name": "Notice", "components": [{"type": "Canvas"}, {"type": "CanvasGroup", "alpha": 0.2},
                 {"type": "CanvasManager"}]}]})");
        engine.frame(0.1); // start: the canvas is switched off
    }
    CanvasManager& manager() { return comp<CanvasManager>("/Notice"); }
    Canvas& canvas() { return comp<Canvas>("/Notice"); }
    float alpha() { return comp<CanvasGroup>("/Notice").alpha; }
};

} // namespace

TEST_F(Fades, StartSwitchesTheCanvasOff) { EXPECT_FALSE(canvas().enabled()); }

TEST_F(Fades, ADurationOfZeroOrLessSetsTheTargetAtOnce) {
    for (float duration : {0.0f, -1.0f}) {
        canvas().setEnabled(true);
        // No frame follows, so the routine must do its whole work, switching off included, inside
        // startRoutine.
        manager().startRoutine(manager().FadeOutThreeD(0.7f, true, duration));
        EXPECT_FLOAT_EQ(alpha(), 0.7f);
        EXPECT_FALSE(canvas().enabled());
    }
}

TEST_F(Fades, FadeUpToOneInHalfASecondOfGameTime) {
    canvas().setEnabled(true);
    engine.time().setTimeScale(0.5f);
    engine.frame(0.1); // the scale applies from this frame: 0.05 s of game time per frame
    manager().startRoutine(manager().FadeOutThreeD(1, false, 0.5f));
    // The fade's first step is taken inside startRoutine, so the opacity has already left 0.2.
    const float first = alpha();
    EXPECT_GT(first, 0.2f);
    // Half a second at 0.05 s per step takes ten steps; the one at the start and these eight make
    // nine.
    for (int i = 0; i < 8; ++i) engine.frame(0.1);
    EXPECT_LT(alpha(), 1.0f);
    engine.time().setTimeScale(0);
    for (int i = 0; i < 5; ++i) engine.frame(0.1);
    const float frozen = alpha();
    engine.time().setTimeScale(0.5f);
    engine.frame(0.1);
    EXPECT_LT(frozen, 1.0f) << "scale 0 holds the fade";
    engine.frame(0.1);
    engine.frame(0.1);
    EXPECT_EQ(alpha(), 1.0f);
    EXPECT_TRUE(canvas().enabled());
}

TEST_F(Fades, FlashShowsHoldsOneSecondFadesAndSwitchesOff) {
    manager().fadeOutCanvas();
    EXPECT_TRUE(canvas().enabled());
    EXPECT_EQ(alpha(), 1);
    for (int i = 0; i < 9; ++i) engine.frame(0.1);
    EXPECT_EQ(alpha(), 1) << "held for a second";
    // Twenty frames make 2.0 s: one second of hold and about one of a two-second fade, so the
    // opacity is near half.
    for (int i = 0; i < 11; ++i) engine.frame(0.1);
    EXPECT_GT(alpha(), 0.3f);
    EXPECT_LT(alpha(), 0.7f);
    EXPECT_TRUE(canvas().enabled());
    // This reaches 3.2 s, a little past the fade's end at about 3.0 s.
    for (int i = 0; i < 12; ++i) engine.frame(0.1);
    EXPECT_EQ(alpha(), 0);
    EXPECT_FALSE(canvas().enabled());
}

// At 60 fps the last step of a fade overshoots its target, and two flashes close together each take the
// whole way down: the opacity must stay a fraction in every frame.
TEST_F(Fades, OpacityStaysBetweenZeroAndOneThroughOneFlashAndTwoCloseTogether) {
    // -1 means no second flash; 0.5 s falls in the first one's hold and 1.5 s in its fade.
    const double secondFlashAt[] = {-1, 0.5, 1.5};
    for (double second : secondFlashAt) {
        manager().fadeOutCanvas();
        float low = 1, high = 0;
        // 360 frames are 6 s, enough for a flash begun at 1.5 s to finish at about 4.5 s.
        for (int i = 1; i <= 360; ++i) {
            engine.frame(1.0 / 60);
            if (second > 0 && i == static_cast<int>(second * 60)) manager().fadeOutCanvas();
            low = std::min(low, alpha());
            high = std::max(high, alpha());
        }
        EXPECT_GE(low, 0.0f) << "second flash at " << second;
        EXPECT_LE(high, 1.0f) << "second flash at " << second;
        EXPECT_EQ(alpha(), 0) << "second flash at " << second;
    }
}
