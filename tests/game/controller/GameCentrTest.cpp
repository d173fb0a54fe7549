/*
 * Drives the controller through whole engine frames and compares what it leaves in the store, the
 * labels, the log and the list of service calls. The first frame starts the controller and loads
 * its counters, so a test presets them in the store before that frame or in the fields after it.
 * Later frames write the counters back, advance the timer that gives points once Starts is true,
 * and look for destroyed players. Service answers are queued, so their log lines show up one frame
 * after the request.
 */
#include "game/controller/GameCentr.h"

#include <unistd.h>

#include <filesystem>

#include <gmock/gmock.h>

#include "GameFixture.h"

using namespace tw;
using namespace tw::test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using GameCentrTest = GameFixture;

// The values differ from one another where they can, so a counter read from the wrong key shows.
// "live" in the expected call means that initialize got testMode false.
TEST_F(GameCentrTest, StartActivatesInitialisesAdsReadsCountersAndSignsIn) {
    store->setInt("Record", 70);
    store->setInt("gold", -3); // used unchanged
    store->setInt("Round", 1);
    store->setInt("Round2", 2);
    store->setInt("Rating", 1);
    store->setInt("Sharing", 0);
    gc->Score_Player = 5; // a scene's starting value is kept
    engine.frame(0.02);
    EXPECT_THAT(takeCalls(), ElementsAre("activate", "initialize G1 live", "authenticate"));
    EXPECT_EQ(gc->Record, 70);
    EXPECT_EQ(gc->gold, -3);
    EXPECT_EQ(gc->round, 1);
    EXPECT_EQ(gc->round2, 2);
    EXPECT_EQ(gc->rating, 1);
    EXPECT_EQ(gc->sharing, 0);
    EXPECT_EQ(gc->Score_Player, 5);
}

// Two stores share one file: `first` holds it while the controller's store waits. When the file
// becomes free, values changed by the other game must reach the controller's fields, and the one
// value changed here must reach the file.
TEST_F(GameCentrTest, AGameThatWaitedForTheFileKeepsWhatTheOtherGameStoredThere) {
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("tw-gc-takeover-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "progress.db").string();
    {
        ProgressStore first(engine.log());
        first.open(path);
        first.setInt("gold", 100);
        for (const char* key : {"Score", "Round", "Round2", "Rating", "Sharing"}) first.setInt(key, 0);
        ASSERT_TRUE(first.flush());
        store->open(path);
        ASSERT_TRUE(store->inUseElsewhere());
        startUp(true);
        EXPECT_EQ(gc->gold, 100) << "this game starts from the other game's progress";
        gc->rating = 1; // this game's own change
        // This frame carries the new rating from the field into the waiting store; without it the
        // store would know of no change to keep.
        engine.frame(0.02);
        first.setInt("Round", 1); // meanwhile the other game opens the night with its gold
        first.setInt("gold", 40);
        first.setInt("Record", 90);
        ASSERT_TRUE(first.flush());
        first.open(":memory:"); // and closes
    }
    // This flush is where the waiting store gets the file, as the next check shows. The fields
    // follow only with the frame after it.
    ASSERT_TRUE(store->flush());
    ASSERT_FALSE(store->inUseElsewhere());
    engine.frame(0.02);
    EXPECT_EQ(gc->round, 1);
    EXPECT_EQ(gc->gold, 40);
    EXPECT_EQ(gc->Record, 90);
    EXPECT_EQ(gc->rating, 1) << "what this game changed stays";
    ASSERT_TRUE(store->flush());
    // The store has to let go of the file first, or `after` would be the one that waits.
    store->open(":memory:");
    ProgressStore after(engine.log());
    after.open(path);
    EXPECT_EQ(after.getInt("Round"), 1) << "the night the other game opened stays open";
    EXPECT_EQ(after.getInt("gold"), 40);
    EXPECT_EQ(after.getInt("Rating"), 1);
    // Closes the file before its directory is deleted.
    after.open(":memory:");
    fs::remove_all(dir);
}

// The wait is counted from the end of the starting frame: 0.5 s later the button is still hidden,
// and at 0.5 + 0.5 = 1.0 s it shows. Sign-in is set to fail because a successful one would add its
// own log lines.
TEST_F(GameCentrTest, AdButtonAppearsOneSecondAfterStartEvenWithoutAdSupport) {
    ads->supported = false;
    client->signInOk = false;
    setActive(&GameCentr::AdsBt, false);
    engine.frame(0.5); // start
    engine.frame(0.5);
    EXPECT_FALSE(active(&GameCentr::AdsBt));
    engine.frame(0.5);
    EXPECT_TRUE(active(&GameCentr::AdsBt));
    EXPECT_THAT(logLines(), ElementsAre("Not Supported"));
    EXPECT_FALSE(ads->initialized);
}

// The button is hidden beforehand, so only the failed answer can have made it visible. The failure
// itself logs nothing.
TEST_F(GameCentrTest, SignInAtCreation) {
    setActive(&GameCentr::PlayGames, false);
    startUp(false);
    EXPECT_TRUE(active(&GameCentr::PlayGames)) << "a failed sign-in reveals the sign-in button";
    EXPECT_THAT(logLines(), IsEmpty());
}

// Name, id and age flag form a single log entry with line breaks inside, so two entries are
// expected, not four.
TEST_F(GameCentrTest, SuccessfulSignInLogsTheUser) {
    setActive(&GameCentr::PlayGames, false);
    client->isUnderage = true;
    startUp(true);
    EXPECT_FALSE(active(&GameCentr::PlayGames));
    EXPECT_THAT(logLines(),
                ElementsAre("Authentication successful", "Username: Ann\nUser ID: local-7\nIsUnderage: True"));
}

// The fields are set after the first frame because starting loads the counters over them. The
// score of 17 stays below the stored 40, so the record text shows the loaded value. Round2 is
// stored as 7: the frame writes the number as it is and does not reduce it to a flag.
TEST_F(GameCentrTest, FrameWritesCountersAndTexts) {
    store->setInt("Record", 40);
    store->setInt("gold", 12);
    engine.frame(0.02);
    gc->Score_Player = 17;
    gc->round = 1;
    gc->round2 = 7;
    gc->rating = 1;
    gc->sharing = 1;
    engine.frame(0.02);
    EXPECT_EQ(store->getInt("Score"), 17);
    EXPECT_EQ(store->getInt("Round"), 1);
    EXPECT_EQ(store->getInt("Round2"), 7);
    EXPECT_EQ(store->getInt("Rating"), 1);
    EXPECT_EQ(store->getInt("Sharing"), 1);
    EXPECT_EQ(gc->score->text, "Score: 17");
    EXPECT_EQ(gc->record->text, "Record: 40");
    EXPECT_EQ(gc->Golds->text, "    : 12");
    EXPECT_EQ(gc->GoldsShow->text, "    : 12");
}

// The timer must pass 1 second, not just reach it: 0.5 and 1.0 give nothing, 1.5 gives a point. It
// then restarts at 0, so the surplus of 0.5 is lost and three frames are needed for each point.
TEST_F(GameCentrTest, HalfSecondFramesTickEveryThirdFrame) {
    engine.frame(0.5);
    gc->Starts = true;
    // Each row: the timer after the frame and the score.
    const std::pair<float, int> rows[] = {{0.5f, 0}, {1.0f, 0}, {0, 1}, {0.5f, 1}, {1.0f, 1}, {0, 2}};
    for (const auto& [timer, points] : rows) {
        engine.frame(0.5);
        EXPECT_FLOAT_EQ(gc->timer(), timer);
        EXPECT_EQ(gc->Score_Player, points);
    }
}

// Five frames of 0.25 s bring the timer to 1.25, which is one tick. It raises the score from 41 to
// 42 and the ring counter from 99 to 100; the 100 is then exchanged for one coin, and gold goes
// from 4 to 5.
TEST_F(GameCentrTest, TickTurnsAHundredPointsIntoOneCoin) {
    engine.frame(0.02);
    gc->Starts = true;
    gc->gold = 4;
    gc->Score_Player = 41;
    gc->Score_ring = 99;
    run(1.25, 0.25); // one tick
    EXPECT_EQ(gc->Score_Player, 42);
    EXPECT_EQ(gc->Score_ring, 0);
    EXPECT_EQ(gc->gold, 5);
    EXPECT_EQ(store->getInt("gold"), 5);
}

// The first tick makes 151, pays one coin and keeps 151 - 100 = 51. The next two only count up to
// 52 and 53.
TEST_F(GameCentrTest, RingSurplusCarriesOverWithAtMostOneCoinPerTick) {
    engine.frame(0.02);
    gc->Starts = true;
    gc->gold = 0;
    gc->Score_ring = 150;
    const int expected[][2] = {{51, 1}, {52, 1}, {53, 1}};
    for (const auto& [ring, coins] : expected) {
        // The value -1 cannot come from the controller here, so finding the coins in the store
        // proves that this tick wrote them.
        store->setInt("gold", -1); // every tick writes gold, coin or not
        run(1.25, 0.25);
        EXPECT_EQ(gc->Score_ring, ring);
        EXPECT_EQ(gc->gold, coins);
        EXPECT_EQ(store->getInt("gold"), coins);
    }
}

// Counters stop at the 32-bit limit instead of overflowing: a tick, a coin and a ring at the top.
TEST_F(GameCentrTest, CountersSaturateAtTheThirtyTwoBitLimit) {
    constexpr std::int32_t kMax = 2147483647;
    engine.frame(0.02);
    gc->Starts = true;
    gc->Score_Player = kMax;
    gc->Score_ring = kMax;
    gc->gold = kMax;
    run(1.25, 0.25); // one tick: the ring counter turns 100 into a coin that the gold cannot hold
    EXPECT_EQ(gc->Score_Player, kMax);
    // The tick cannot raise the counter above the limit, so exactly 100 is taken from the limit
    // itself.
    EXPECT_EQ(gc->Score_ring, kMax - 100);
    EXPECT_EQ(gc->gold, kMax);
    EXPECT_EQ(store->getInt("Record"), kMax);
    SceneObject& ring = engine.scene().createObject("Ring");
    ring.setTag("ring");
    gc->Score_Player = kMax - 3;
    // Adding ten to a score three below the limit would overflow, so it stops at the limit. The
    // label is checked without another frame, because the trigger sets it itself.
    gc->onTriggerEnter(ring);
    EXPECT_EQ(gc->Score_Player, kMax);
    EXPECT_EQ(gc->score->text, "Score: 2147483647");
}

// At scale 1.8 a frame of 1/60 s adds 0.03 s. The timer passes 1 second on the 34th frame, at
// 1.02, and restarts at 0, so 300 frames give 300 / 34 = 8 whole ticks, although 9 scaled seconds
// have passed.
TEST_F(GameCentrTest, TimeScoreFollowsTheTimeScale) {
    engine.frame(0.02);
    gc->Starts = true;
    engine.time().setTimeScale(0);
    run(5);
    EXPECT_EQ(gc->Score_Player, 0) << "paused: no tick";
    engine.time().setTimeScale(1.8f);
    run(5);
    EXPECT_EQ(gc->Score_Player, 8) << "1.8 times faster, remainders dropped";
}

// A score of 0 must not create a record entry, so the key stays absent and not merely zero.
TEST_F(GameCentrTest, NoTimeScoreBeforeARunStarts) {
    run(3);
    EXPECT_EQ(gc->Score_Player, 0);
    EXPECT_FALSE(store->has("Record"));
}

// The frame's writes are skipped while nothing changed, never when the store was changed by someone else.
TEST_F(GameCentrTest, CountersChangedInTheStoreAreWrittenBackAndARaisedRecordHolds) {
    startUp(true);
    gc->Score_Player = 17;
    gc->round = 1;
    engine.frame(0.02);
    store->setInt("Score", 3); // a script's put, say
    store->setInt("Round", 0);
    engine.frame(0.02);
    EXPECT_EQ(store->getInt("Score"), 17);
    EXPECT_EQ(store->getInt("Round"), 1);

    // Drops the report for the 17 points, which had set a record on the fresh store.
    takeCalls();
    // The comparison is made with the stored value at that moment: 50 beats the earlier 17 but not
    // the 100 put there now. Once the store says 20, the same 50 is a new record.
    store->setInt("Record", 100);
    gc->Score_Player = 50;
    engine.frame(0.02);
    EXPECT_EQ(store->getInt("Record"), 100);
    EXPECT_THAT(takeCalls(), IsEmpty()) << "below the stored record: no write, no report";
    store->setInt("Record", 20);
    engine.frame(0.02);
    EXPECT_EQ(store->getInt("Record"), 50);
    EXPECT_THAT(takeCalls(), ElementsAre("reportScore 50 lb"));
}

// Only a score strictly above the stored record counts. The record is stored in the same frame
// that sends the report, so it does not depend on the answer.
TEST_F(GameCentrTest, RecordIsWrittenAndReportedOnlyAboveTheStoredOne) {
    store->setInt("Record", 3);
    startUp(true);
    takeCalls();
    gc->Score_Player = 3;
    engine.frame(0.02);
    EXPECT_THAT(takeCalls(), IsEmpty()) << "equal to the record: no write, no report";
    EXPECT_EQ(gc->Record, 3);

    gc->Score_Player = 4;
    engine.frame(0.02);
    EXPECT_EQ(store->getInt("Record"), 4);
    EXPECT_EQ(gc->Record, 4);
    EXPECT_THAT(takeCalls(), ElementsAre("reportScore 4 lb"));
    // Empties the log, so that the next check sees just the lines that come with the answer in the
    // following frame.
    logLines();
    engine.frame(0.02);
    EXPECT_THAT(logLines(), ElementsAre("Reported score successfully", "New Score:4"));

    client->reportOk = false;
    gc->Score_Player = 5;
    engine.frame(0.02);
    engine.frame(0.02);
    EXPECT_THAT(logLines(), ElementsAre("Failed to report score", "New Score:5"));
    EXPECT_EQ(store->getInt("Record"), 5) << "a failed report keeps the stored record";
}

// One tick makes the score 1, which beats the empty store. Being signed out suppresses the report
// but not the record.
TEST_F(GameCentrTest, FirstTickOnAFreshStoreSetsRecordOneWithoutReportWhenSignedOut) {
    startUp(false);
    takeCalls();
    gc->Starts = true;
    run(1.25, 0.25);
    EXPECT_EQ(store->getInt("Record"), 1);
    EXPECT_EQ(gc->Record, 1);
    EXPECT_THAT(takeCalls(), IsEmpty());
}

// The limits are inclusive: 499 reports nothing and 500 reports the first achievement. A higher
// record repeats the lower ones before its own, and nothing remembers that they were sent before.
TEST_F(GameCentrTest, PhysicsStepReportsRecordAchievementsInOrderEveryStep) {
    const std::pair<int, std::vector<std::string>> rows[] = {
        {499, {}},
        {500, {"reportProgress a500 100"}},
        {1500, {"reportProgress a500 100", "reportProgress a1000 100"}},
        {1999, {"reportProgress a500 100", "reportProgress a1000 100"}},
        {2000, {"reportProgress a500 100", "reportProgress a1000 100", "reportProgress a2000 100"}},
    };
    startUp(true);
    for (const auto& [recordValue, reports] : rows) {
        // The record is set in the store and in the field, so that both copies agree when the step
        // looks at it. The score stays 0 and cannot raise it.
        store->setInt("Record", recordValue);
        gc->Record = recordValue;
        takeCalls();
        engine.frame(0.02); // one physics step
        EXPECT_EQ(takeCalls(), reports) << "record " << recordValue;
        engine.frame(0.02); // the next step reports them again
        EXPECT_EQ(takeCalls(), reports) << "record " << recordValue << ", second step";
    }
    client->signedIn = false;
    engine.frame(0.02);
    EXPECT_THAT(takeCalls(), IsEmpty()) << "signed out: nothing reported";
}

// No frame runs after the triggers, so the checks see their direct effect. The 7 is stored before
// the ten points are added; the field and the label already hold 17 while the store stays behind.
TEST_F(GameCentrTest, RingTriggerStoresTheOldScoreThenAddsTen) {
    engine.frame(0.02);
    SceneObject& ring = engine.scene().createObject("Ring");
    ring.setTag("ring");
    SceneObject& rock = engine.scene().createObject("Rock");
    gc->Score_Player = 7;
    gc->Score_ring = 3;
    gc->onTriggerEnter(rock);
    EXPECT_EQ(gc->Score_Player, 7) << "other tags are ignored";
    gc->onTriggerEnter(ring);
    EXPECT_EQ(gc->Score_Player, 17);
    EXPECT_EQ(gc->Score_ring, 3);
    EXPECT_EQ(store->getInt("Score"), 7);
    EXPECT_EQ(gc->score->text, "Score: 17");
    EXPECT_TRUE(ring.activeSelf());
}

// Round is 1, so its mark shows and Rounds1 is hidden. Round2 is 2, which is not accepted as set,
// so v2 stays hidden and Rounds2 visible. Rating 0 and Sharing 1 test the same rule for the other
// two marks.
TEST_F(GameCentrTest, MarksShowForFlagsOfExactlyOne) {
    setActive(&GameCentr::v1, false);
    setActive(&GameCentr::v2, false);
    setActive(&GameCentr::Comp100, false);
    setActive(&GameCentr::Comp500, false);
    store->setInt("Round", 1);
    store->setInt("Round2", 2);
    store->setInt("Rating", 0);
    store->setInt("Sharing", 1);
    engine.frame(0.02);
    EXPECT_TRUE(active(&GameCentr::v1));
    EXPECT_FALSE(active(&GameCentr::Rounds1));
    EXPECT_FALSE(active(&GameCentr::v2));
    EXPECT_TRUE(active(&GameCentr::Rounds2));
    EXPECT_FALSE(active(&GameCentr::Comp100));
    EXPECT_TRUE(active(&GameCentr::Comp500));
}

// Each of the four watched players ends the run, the fourth one included.
struct WatchedPlayer {
    const char* name;
    // A pointer to the member, not an object, because the cases are made before a fixture and its
    // controller exist.
    ObjectRef GameCentr::*field;
};
// ctest names the cases by the field, not by the bytes of a member pointer.
void PrintTo(const WatchedPlayer& p, std::ostream* os) { *os << p.name; }

class LossTest : public GameFixture, public ::testing::WithParamInterface<WatchedPlayer> {};

// Six frames of 0.25 s give one point on the fifth. A destroyed object still exists until its
// frame ends, so the loss is noticed in the next one, and from then on the timer gives no points
// while the counters are still written.
TEST_P(LossTest, DestroyedPlayerEndsTheTimeScore) {
    engine.frame(0.02);
    gc->Starts = true;
    run(1.5, 0.25);
    EXPECT_EQ(gc->Score_Player, 1);
    EXPECT_FALSE(gc->onDeath);
    engine.scene().destroy(*(gc->*GetParam().field));
    engine.frame(0.25); // removed at the end of this frame
    EXPECT_FALSE(gc->onDeath);
    engine.frame(0.25); // found gone
    EXPECT_TRUE(gc->onDeath);
    EXPECT_TRUE(gc->ADS());
    gc->Score_Player = 30;
    run(5);
    EXPECT_EQ(gc->Score_Player, 30) << "no more ticks";
    EXPECT_EQ(store->getInt("Score"), 30) << "the frame step goes on after the loss";
}

// The last argument turns the field name into the end of the test name, which must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Players, LossTest,
                         ::testing::Values(WatchedPlayer{"pers", &GameCentr::pers},
                                           WatchedPlayer{"pers1", &GameCentr::pers1},
                                           WatchedPlayer{"pers2", &GameCentr::pers2},
                                           WatchedPlayer{"pers3", &GameCentr::pers3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Starts is never set here, so the watch over the players does not depend on a running game.
TEST_F(GameCentrTest, PlayerDestroyedInTheMenuStillCountsAsLoss) {
    engine.frame(0.02);
    engine.scene().destroy(*gc->pers1);
    engine.frame(0.02);
    engine.frame(0.02);
    EXPECT_TRUE(gc->onDeath);
    EXPECT_TRUE(gc->ADS());
}

// Starts stays false, so no ticks can add gold. After 59.9 s nothing is due; 0.2 s more passes the
// first minute and pays 5. The following 125 s end at 185.1 s and cover minutes two and three,
// which makes 15.
TEST_F(GameCentrTest, SurvivalRewardsEachMinuteWhileSignedIn) {
    startUp(true);
    gc->gold = 0;
    takeCalls();
    gc->spawn();
    run(59.9, 0.1);
    EXPECT_THAT(takeCalls(), IsEmpty());
    run(0.2, 0.1);
    EXPECT_THAT(takeCalls(), ElementsAre("reportProgress min1 100"));
    EXPECT_EQ(gc->gold, 5);
    EXPECT_EQ(store->getInt("gold"), 5);
    run(125, 0.1);
    EXPECT_THAT(takeCalls(), ElementsAre("reportProgress min2 100", "reportProgress min3 100"));
    EXPECT_EQ(gc->gold, 15);
    run(120, 0.5);
    EXPECT_THAT(takeCalls(), IsEmpty()) << "the routine ends after three rewards";
}

TEST_F(GameCentrTest, SurvivalPaysNothingWhenSignedOutAndFreezesOnPause) {
    startUp(false);
    gc->gold = 0;
    takeCalls();
    gc->spawn();
    engine.time().setTimeScale(0);
    run(100, 0.5);
    // The count of exactly one relies on startUp having let the ad button's routine finish, so the
    // one left is the survival routine.
    EXPECT_EQ(engine.routines().count(), 1u) << "paused: still waiting";
    engine.time().setTimeScale(1);
    run(200, 0.5);
    EXPECT_THAT(takeCalls(), IsEmpty());
    EXPECT_EQ(gc->gold, 0);
}

TEST_F(GameCentrTest, SurvivalEndsAtTheLossAndPaysNoLaterReward) {
    startUp(true);
    gc->Starts = true;
    gc->gold = 0;
    gc->spawn();
    // Taken after spawn, so the count includes the survival routine and must drop by one at the
    // loss.
    const std::size_t routines = engine.routines().count();
    // Thirty seconds give at most 30 points, too few for a coin, so gold can change only through a
    // reward.
    run(30, 0.1);
    engine.scene().destroy(*gc->pers);
    engine.time().setTimeScale(0.1f); // the player's loss slows the game
    run(0.2, 0.1);
    EXPECT_TRUE(gc->onDeath);
    EXPECT_EQ(engine.routines().count(), routines - 1) << "ended at once, not after the wait";
    takeCalls();
    // At scale 0.1 these 400 s are 40 game seconds. With the 30 before the loss that passes the
    // one-minute mark, so a routine still waiting would pay here.
    run(400, 0.5);
    EXPECT_THAT(takeCalls(), IsEmpty());
    EXPECT_EQ(gc->gold, 0);
}

} // namespace
