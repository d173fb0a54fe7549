#include "game/world/WarningCue.h"
#include "WorldFixture.h"

using namespace tw;

namespace {

struct CueFixture : tw::test::WorldFixture {
    SceneObject& obstacle = scene.createObject("Mace");
    SceneObject& cue = scene.createObject("Cue");
    SceneObject& mark = scene.createObject("Mark");
    WarningCue* warning = nullptr;
    CueFixture() {
        warning = &add<WarningCue>(cue, "WarningCue");
        warning->watch = obstacle.ref();
        warning->marker = mark.ref();
        warning->showBelow = 20;
        warning->hideBelow = 14;
        warning->blink = 0.25f;
    }
};

} // namespace

// The marker blinks while the obstacle is on its way (below 20, not yet below 14), and is hidden before,
// after, and for good once the obstacle is gone.
TEST_F(CueFixture, TheMarkerBlinksOnlyWhileTheObstacleIsOnItsWay) {
    const struct {
        float x;
        double seconds; // how long it stays there, at 60 frames a second
        bool shownAtSomePoint, hiddenAtSomePoint;
    } stretches[] = {
        {25, 0.5, false, true}, // not yet coming
        {18, 0.6, true, true},  // coming: on and off every 0.25 s
        {14, 0.1, true, false}, // on the border, still coming, within a lit quarter second
        {10, 0.5, false, true}, // on the screen: the cue is done
    };
    for (const auto& s : stretches) {
        SCOPED_TRACE(s.x);
        obstacle.setPosition({s.x, 0, 0});
        bool shown = false, hidden = false;
        for (int i = 0; i < static_cast<int>(s.seconds * 60); ++i) {
            engine.frame(1.0 / 60);
            (mark.activeSelf() ? shown : hidden) = true;
        }
        EXPECT_EQ(shown, s.shownAtSomePoint);
        EXPECT_EQ(hidden, s.hiddenAtSomePoint);
    }
    obstacle.setPosition({18, 0, 0});
    obstacle.setActive(false);
    for (int i = 0; i < 10; ++i) engine.frame(1.0 / 60);
    EXPECT_FALSE(mark.activeSelf()) << "a hidden obstacle is not coming";
    obstacle.setActive(true);
    scene.destroy(obstacle);
    for (int i = 0; i < 10; ++i) engine.frame(1.0 / 60);
    EXPECT_FALSE(mark.activeSelf());
}
