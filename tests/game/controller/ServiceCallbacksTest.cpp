/*
 * Drives the controller's manual sign-in and rewarded video against local services whose outcome
 * the test chooses beforehand. A press sends the request, and the answer comes through a callback
 * once a frame runs, so the checks look at the log, gold and store after engine.frame.
 */
#include <gmock/gmock.h>

#include "GameFixture.h"

using namespace tw;
using namespace tw::test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class ServiceCallbacksTest : public GameFixture {
public:
    ServiceCallbacksTest() {
        startUp(false);
        // Reading the calls or the log also empties them, so start-up entries are dropped here.
        takeCalls();
        logLines();
    }
};

TEST_F(ServiceCallbacksTest, ManualSignInLogsEitherOutcomeAndLeavesTheButton) {
    ASSERT_TRUE(active(&GameCentr::PlayGames));
    gc->GooglePG();
    engine.frame(0.02);
    EXPECT_THAT(logLines(), ElementsAre("Authentication failed"));
    client->signInOk = true;
    gc->GooglePG();
    engine.frame(0.02);
    EXPECT_THAT(logLines(),
                ElementsAre("Authentication successful", "Username: Ann\nUser ID: local-7\nIsUnderage: False"));
    EXPECT_TRUE(active(&GameCentr::PlayGames));
    gc->GooglePG(); // asks again even when signed in
    // The third request is recorded at the press itself; no frame runs before this check.
    EXPECT_THAT(takeCalls(), ElementsAre("authenticate", "authenticate", "authenticate"));
}

TEST_F(ServiceCallbacksTest, ManualSignInAnswerAfterTheControllerIsGoneOnlyLogs) {
    client->signInOk = false;
    gc->GooglePG();
    // The request is still pending when its controller is destroyed, so the answer must not touch
    // it.
    engine.scene().destroy(gc->object());
    engine.frame(0.02);
    engine.frame(0.02);
    EXPECT_THAT(logLines(), ElementsAre("Authentication failed"));
}

TEST_F(ServiceCallbacksTest, VideoNotReadyDoesNothing) {
    ads->ready = false;
    gc->gold = 10;
    gc->ADSButton();
    engine.frame(0.02);
    EXPECT_THAT(takeCalls(), IsEmpty());
    EXPECT_THAT(logLines(), IsEmpty());
    EXPECT_EQ(gc->gold, 10);
    EXPECT_TRUE(active(&GameCentr::AdsBt));
}

TEST_F(ServiceCallbacksTest, TwoFinishedVideosPaySixtyAndStoreGoldTwice) {
    gc->gold = 10;
    for (int expected : {40, 70}) {
        // The previous payment hid the button.
        setActive(&GameCentr::AdsBt, true);
        store->setInt("gold", 0);
        gc->ADSButton();
        // The balance before the reward: 10 in the first round, 40 in the second.
        EXPECT_EQ(gc->gold, expected - 30) << "paid by the result callback, not at the press";
        engine.frame(0.02);
        EXPECT_EQ(gc->gold, expected);
        EXPECT_EQ(store->getInt("gold"), expected);
        EXPECT_FALSE(active(&GameCentr::AdsBt));
    }
    EXPECT_THAT(takeCalls(), ElementsAre("show rewardedVideo", "show rewardedVideo"));
}

TEST_F(ServiceCallbacksTest, SkippedOrFailedVideoChangesNothing) {
    for (ShowResult r : {ShowResult::Skipped, ShowResult::Failed}) {
        ads->result = r;
        gc->gold = 10;
        // Stored gold differs from the gold in hand, so even saving an unchanged balance would
        // show.
        store->setInt("gold", 3);
        gc->ADSButton();
        engine.frame(0.02);
        EXPECT_EQ(gc->gold, 10);
        EXPECT_EQ(store->getInt("gold"), 3);
        EXPECT_TRUE(active(&GameCentr::AdsBt));
    }
}

} // namespace
