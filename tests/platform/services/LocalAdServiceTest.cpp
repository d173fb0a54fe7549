/*
 * Runs the local ad service frame by frame on a test rig and checks when a placement becomes
 * ready, how long a video lasts and which result the caller receives. One rig frame is 0.02 real
 * seconds, so the frame counts fall just before and exactly on each deadline. Showing an ad only
 * starts it: the result arrives through a callback in a later frame and is collected in the rig's
 * list.
 */
#include <gtest/gtest.h>

#include "ServicesFixture.h"
#include "platform/services/LocalAdService.h"

using namespace tw;
using tw::testing::ServicesRig;

namespace {

const std::string kVideo = "rewardedVideo";

struct AdRig : ServicesRig {
    std::vector<ShowResult> results;
    using ServicesRig::ServicesRig;
    AdService& ads() { return services->ads(); }
    // The callback keeps a pointer to this rig, so the rig has to stay where it is until the
    // answer has arrived. Each answer is appended, which makes a second one visible.
    void show() {
        ads().show(kVideo, [this](ShowResult r) { results.push_back(r); });
    }
};

} // namespace

TEST(LocalAdService, PlacementIsReadyAFewRealSecondsAfterInitialisation) {
    AdRig rig; // readyAfterSeconds 3
    EXPECT_FALSE(rig.ads().isReady(kVideo));
    rig.engine.time().setTimeScale(0); // paused game: the ad loads all the same
    rig.frames(1);
    rig.ads().initialize("4100001", false);
    EXPECT_TRUE(rig.ads().isInitialized());
    // 149 × 0.02 = 2.98 seconds, one frame short of the 3 needed.
    rig.frames(149); // 2.98 s
    EXPECT_FALSE(rig.ads().isReady(kVideo));
    rig.frames(1);
    EXPECT_TRUE(rig.ads().isReady(kVideo));
    EXPECT_FALSE(rig.ads().isReady("interstitial"));
}

TEST(LocalAdService, RepeatedInitialisationChangesNothing) {
    AdRig rig;
    rig.ads().initialize("4100001", false);
    rig.frames(100);
    rig.ads().initialize("other", true);
    // The cast relies on the rig being built with the local service; it is needed to reach the
    // stored id and mode.
    auto& local = static_cast<LocalAdService&>(rig.ads());
    EXPECT_EQ(local.gameId(), "4100001");
    EXPECT_FALSE(local.testMode());
    // Together with the 100 frames before the second call this makes 150, or 3 seconds counted
    // from the first call.
    rig.frames(50);
    EXPECT_TRUE(rig.ads().isReady(kVideo)) << "the readiness clock did not restart";
    auto calls = rig.services->takeCalls();
    // The second call is still recorded, although it had no effect.
    EXPECT_EQ(calls, (std::vector<std::string>{"ads.initialize 4100001 false", "ads.initialize other true"}));
}

TEST(LocalAdService, UnsupportedServiceIgnoresInitialisationAndIsNeverReady) {
    // The function edits the rig's JSON settings before the services are used.
    AdRig rig([](auto& j) { j["ads"]["supported"] = false; });
    EXPECT_FALSE(rig.ads().isSupported());
    rig.ads().initialize("4100001", false);
    EXPECT_FALSE(rig.ads().isInitialized());
    // Even readiness forced by the test does not override missing support.
    rig.outcomes().setAdReady(true);
    EXPECT_FALSE(rig.ads().isReady(kVideo));
}

TEST(LocalAdService, FinishedVideoCountsDownFiveRealSecondsThenAnswersOnce) {
    AdRig rig;
    rig.ads().initialize("4100001", false);
    // Makes the placement ready at once, without the 3 seconds of loading.
    rig.outcomes().setAdReady(true);
    rig.engine.time().setTimeScale(0.1f); // the loss slow-motion must not stretch the video
    rig.frames(1);
    rig.show();
    ASSERT_TRUE(rig.overlay().videoPlaying());
    EXPECT_EQ(rig.overlay().screen().button, "Skip");
    EXPECT_EQ(rig.overlay().screen().lines, std::vector<std::string>{"Reward in 5 s"});
    EXPECT_FALSE(rig.ads().isReady(kVideo)) << "not while one plays";
    rig.frames(100); // 2 s
    EXPECT_EQ(rig.overlay().screen().lines, std::vector<std::string>{"Reward in 3 s"});
    // 100 + 149 frames are 4.98 seconds, so the video still plays; the next frame completes the 5.
    rig.frames(149);
    EXPECT_TRUE(rig.overlay().videoPlaying());
    rig.frames(1);
    EXPECT_FALSE(rig.overlay().videoPlaying());
    EXPECT_TRUE(rig.results.empty()) << "delivered on the main loop in a later frame";
    // Some spare frames, so that a result delivered twice would also be noticed.
    rig.frames(5);
    EXPECT_EQ(rig.results, std::vector<ShowResult>{ShowResult::Finished});
    EXPECT_TRUE(rig.ads().isReady(kVideo));
}

TEST(LocalAdService, PlayerSkipScriptedOutcomesAndNotReadyGiveOneResultEach) {
    struct Case {
        const char* name;
        std::function<void(AdRig&)> setUp;
        // Runs one frame after the show; null means that nothing happens while the video plays.
        std::function<void(AdRig&)> during;
        ShowResult expected;
        bool videoShown;
    };
    const std::vector<Case> cases = {
        {"player skips", [](AdRig& r) { r.outcomes().setAdReady(true); },
         [](AdRig& r) { r.overlay().click(ServiceOverlay::kButton.x + 0.01f, ServiceOverlay::kButton.y + 0.01f); },
         ShowResult::Skipped, true},
        {"scripted skip",
         [](AdRig& r) {
             r.outcomes().setAdReady(true);
             // A scripted skip still opens the video, unlike a scripted failure, which opens
             // nothing.
             r.outcomes().setAdResult(ShowResult::Skipped);
         },
         nullptr, ShowResult::Skipped, true},
        {"scripted failure",
         [](AdRig& r) {
             r.outcomes().setAdReady(true);
             r.outcomes().setAdResult(ShowResult::Failed);
         },
         nullptr, ShowResult::Failed, false},
        {"not ready", [](AdRig& r) { r.outcomes().setAdReady(false); }, nullptr, ShowResult::Failed, false},
    };
    for (const auto& c : cases) {
        AdRig rig;
        rig.ads().initialize("4100001", false);
        c.setUp(rig);
        rig.show();
        EXPECT_EQ(rig.overlay().videoPlaying(), c.videoShown) << c.name;
        rig.frames(1);
        if (c.during) c.during(rig);
        // 8 seconds, longer than a full video, so a late second result would end up in the list
        // too.
        rig.frames(400);
        EXPECT_EQ(rig.results, std::vector<ShowResult>{c.expected}) << c.name;
        EXPECT_FALSE(rig.overlay().open()) << c.name;
    }
}

TEST(LocalAdService, SecondShowWhileAVideoPlaysFailsWithoutDisturbingTheFirst) {
    AdRig rig;
    rig.ads().initialize("4100001", false);
    rig.outcomes().setAdReady(true);
    rig.show();
    rig.show();
    rig.frames(300);
    // The refusal comes first because it does not wait for the video, which ends after 5 of the 6
    // seconds played here.
    EXPECT_EQ(rig.results, (std::vector<ShowResult>{ShowResult::Failed, ShowResult::Finished}));
}
