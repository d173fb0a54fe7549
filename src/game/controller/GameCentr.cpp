/*
 * Runs the game session around a run: it loads the saved counters, adds points and gold while the
 * run lasts, stores what changed and passes records and achievements to the game services. Each
 * frame works in a fixed order, from loss through store, labels and time score to record and
 * marks, so later pieces see what earlier ones set. Starts opens the time score; onDeath closes it
 * and ends the survival routine. Service callbacks hold a checked reference or just the engine,
 * because they may arrive after the controller is gone.
 */
#include "game/controller/GameCentr.h"

#include <initializer_list>
#include <string>

#include "game/controller/ServiceSteps.h"
#include "game/controller/StoreKeys.h"
#include "platform/core/Engine.h"
#include "platform/core/Saturating.h"
#include "platform/store/ProgressStore.h"

namespace tw {

namespace {

constexpr double kSurvivalStepSeconds = 60;
constexpr std::int32_t kSurvivalGold = 5;
constexpr std::int32_t kVideoGold = 30;
constexpr std::int32_t kRingPoints = 10;
constexpr std::int32_t kPointsPerCoin = 100;
// Game time is a sum of float frame times: a deadline reached within this counts as reached.
constexpr double kTimeSlack = 1e-6;

ProgressStore& storeOf(const Component& c) { return c.engine().module<ProgressStore>(); }

} // namespace

void GameCentr::describe(Describe<GameCentr>& d) {
    // Several names differ only in their capitals yet are different members: Score is a scene
    // object and score a label, Gold an object and gold the counter. Keep the capitals when
    // editing.
    d.field("GameName", &GameCentr::GameName)
        .field("AdsBt", &GameCentr::AdsBt)
        .field("shop", &GameCentr::shop)
        .field("shop1", &GameCentr::shop1)
        .field("shop2", &GameCentr::shop2)
        .field("Rounds1", &GameCentr::Rounds1)
        .field("Rounds2", &GameCentr::Rounds2)
        .field("persBG", &GameCentr::persBG)
        .field("GoldShow", &GameCentr::GoldShow)
        .field("PlayGames", &GameCentr::PlayGames)
        .field("buttons", &GameCentr::buttons)
        .field("v1", &GameCentr::v1)
        .field("v2", &GameCentr::v2)
        .field("title", &GameCentr::title)
        .field("pers", &GameCentr::pers)
        .field("pers1", &GameCentr::pers1)
        .field("pers2", &GameCentr::pers2)
        .field("pers3", &GameCentr::pers3)
        .field("Light", &GameCentr::Light)
        .field("Records", &GameCentr::Records)
        .field("Gold", &GameCentr::Gold)
        .field("Scene1", &GameCentr::Scene1)
        .field("Scene2", &GameCentr::Scene2)
        .field("Scene3", &GameCentr::Scene3)
        .field("Scene4", &GameCentr::Scene4)
        .field("PauseMenu", &GameCentr::PauseMenu)
        .field("Lose_Buttons", &GameCentr::Lose_Buttons)
        .field("Score", &GameCentr::Score)
        .field("Joystick", &GameCentr::Joystick)
        .field("Exit", &GameCentr::Exit)
        .field("level", &GameCentr::level)
        .field("Shop", &GameCentr::Shop)
        .field("Buttons", &GameCentr::Buttons)
        .field("info", &GameCentr::info)
        .field("info1", &GameCentr::info1)
        .field("share", &GameCentr::share)
        .field("FreeGold", &GameCentr::FreeGold)
        .field("FrGold", &GameCentr::FrGold)
        .field("Comp100", &GameCentr::Comp100)
        .field("Comp500", &GameCentr::Comp500)
        .field("Score_Player", &GameCentr::Score_Player)
        .field("Score_ring", &GameCentr::Score_ring)
        .field("Record", &GameCentr::Record)
        .field("gold", &GameCentr::gold)
        .field("round", &GameCentr::round)
        .field("round2", &GameCentr::round2)
        .field("sharing", &GameCentr::sharing)
        .field("rating", &GameCentr::rating)
        .field("score", &GameCentr::score)
        .field("record", &GameCentr::record)
        .field("Golds", &GameCentr::Golds)
        .field("GoldsShow", &GameCentr::GoldsShow)
        .field("onDeath", &GameCentr::onDeath)
        .field("oldScale", &GameCentr::oldScale)
        .field("Starts", &GameCentr::Starts);
    d.op("Scene1Bt", &GameCentr::Scene1Bt)
        .op("Scene2Bt", &GameCentr::Scene2Bt)
        .op("Scene3Bt", &GameCentr::Scene3Bt)
        .op("Scene4Bt", &GameCentr::Scene4Bt)
        .op("BuyScene1BT", &GameCentr::BuyScene1BT)
        .op("BuyScene2BT", &GameCentr::BuyScene2BT)
        .op("GoldFree", &GameCentr::GoldFree)
        .op("Info", &GameCentr::Info)
        .op("ExitBt", &GameCentr::ExitBt)
        .op("GoldBT", &GameCentr::GoldBT)
        .op("GooglePG", &GameCentr::GooglePG)
        .op("ADSButton", &GameCentr::ADSButton);
}

GameServicesClient& GameCentr::gameServices() const { return engine().module<Services>().gameServices(); }

// Gold is not among the values writeCounters() saves, so a change to it needs this write of its
// own; otherwise a later readCounters() would bring back the old amount.
void GameCentr::storeGold() { storeOf(*this).setInt(keys::gold, gold); }

// ---- start step ----

void GameCentr::start() {
    gameServices().activate();
    initializeAdvertising(engine());

    // Must come before the first update(): writeCounters() has nothing remembered yet and would
    // write the zeros of round, rating and sharing over the saved progress.
    readCounters();

    Ref<GameCentr> self(objectRef(), this);
    gameServices().authenticate([self](bool ok) {
        if (GameCentr* gc = self.get()) gc->onSignIn(ok);
    });
    startRoutine(ShowAdsCOR());
}

void GameCentr::onSignIn(bool success) {
    if (success) logSignedIn(engine().log(), gameServices());
    else PlayGames->setActive(true);
}

void GameCentr::readCounters() {
    const ProgressStore& store = storeOf(*this);
    Record = store.getInt(keys::Record);
    gold = store.getInt(keys::gold);
    round = store.getInt(keys::Round);
    round2 = store.getInt(keys::Round2);
    rating = store.getInt(keys::Rating);
    sharing = store.getInt(keys::Sharing);
    takeoversRead_ = store.takeovers();
}

// ---- frame step ----

void GameCentr::update() {
    // Comes first so that a loss seen in this frame already stops tickTimeScore() from adding
    // another point.
    detectLoss();
    // This game waited for the file and has just taken it: what the other game stored meanwhile (a landscape
    // it opened, its gold) is in the store now, under this session's own changes. Read it before writing, or
    // the counters read at the start would go back over it.
    if (storeOf(*this).takeovers() != takeoversRead_) readCounters();
    writeCounters();
    setTexts();
    // Runs after the write and the labels, so a point added here is stored and shown one frame
    // later, while checkRecord() compares it at once.
    tickTimeScore();
    checkRecord();
    showMarks();
}

void GameCentr::detectLoss() {
    // Four watched players, one per scene; a loss is handled once, whichever of them is gone.
    for (const ObjectRef* player : {&pers, &pers1, &pers2, &pers3}) {
        // ADS_ is the latch: playerLose() sets it and nothing in this class clears it, so another
        // missing player, or the same one in the next frame, is skipped.
        if (!player->alive() && !ADS_) {
            playerLose();
            onDeath = true;
        }
    }
}

void GameCentr::writeCounters() {
    ProgressStore& store = storeOf(*this);
    const Counters now{Score_Player, round, round2, rating, sharing};
    // The store still holds what the last call wrote, and these are the same: every write would be a no-op.
    if (written_ && store.revision() == writtenAt_ && now == *written_) return;
    store.setInt(keys::Score, now.score);
    store.setInt(keys::Round, now.round);
    store.setInt(keys::Round2, now.round2);
    store.setInt(keys::Rating, now.rating);
    store.setInt(keys::Sharing, now.sharing);
    written_ = now;
    // Taken after the writes, since they can move the revision themselves; an earlier value might
    // not match in the next frame and the same numbers would be written again.
    writtenAt_ = store.revision();
}

void GameCentr::setTexts() {
    scoreText_.show(score, "Score: ", Score_Player);
    recordText_.show(record, "Record: ", Record);
    goldShowText_.show(GoldsShow, "    : ", gold);
    goldText_.show(Golds, "    : ", gold);
}

void GameCentr::tickTimeScore() {
    if (!Starts || onDeath) return;
    timer_ += engine().time().deltaTime();
    // One crossing gives one point however long the frame was: a timer at 0.9 plus a frame of 0.5
    // makes 1.4, which pays a single point.
    if (!(timer_ > 1.0f)) return;
    addSaturated(Score_Player, 1);
    addSaturated(Score_ring, 1);
    // Score_ring counts time points towards the next coin: at 99 the next point makes 100, which
    // pays one gold and leaves 0. Points from rings do not enter it.
    if (Score_ring >= kPointsPerCoin) {
        Score_ring -= kPointsPerCoin;
        addSaturated(gold, 1);
        ++goldFromPlay_;
    }
    storeGold();
    timer_ = 0; // the part beyond one second is dropped
}

void GameCentr::checkRecord() {
    ProgressStore& store = storeOf(*this);
    // The store is read again only when its revision has moved. recordReadAt_ starts at the
    // largest 64-bit value, so the first call reads instead of relying on the initial 0.
    if (store.revision() != recordReadAt_) {
        recordRead_ = store.getInt(keys::Record);
        recordReadAt_ = store.revision();
    }
    // A tie is no record. In a record run each new point passes this line: with 120 stored, 121 is
    // written and, when signed in, reported, and 122 after it again.
    if (recordRead_ >= Score_Player) return;
    store.setInt(keys::Record, Score_Player);
    Record = store.getInt(keys::Record);
    GameServicesClient& client = gameServices();
    if (!client.isSignedIn()) return;
    Engine* eng = &engine();
    const std::int64_t reported = Record;
    client.reportScore(reported, ids().leaderboard_the_most_nimble_bouncer,
                       [eng, reported](bool ok) { logScoreReport(eng->log(), ok, reported); });
}

void GameCentr::showMarks() {
    // Only exactly 1 counts as unlocked, as in startRun() and unlock(); another value leaves both
    // objects as they are.
    if (round == 1) {
        v1->setActive(true);
        Rounds1->setActive(false);
    }
    if (round2 == 1) {
        v2->setActive(true);
        Rounds2->setActive(false);
    }
    if (rating == 1) Comp100->setActive(true);
    if (sharing == 1) Comp500->setActive(true);
}

// ---- physics step: the record achievements, each only when the one before passed ----

void GameCentr::fixedUpdate() {
    GameServicesClient& client = gameServices();
    if (!client.isSignedIn()) return;
    struct Threshold {
        std::int32_t points;
        const std::string& achievement;
    };
    const GPGSIds& id = ids();
    // Keep the points ascending, because the first threshold above Record ends the loop. A Record
    // of 1200 reports the first two and stops at 2000. Record is the best score, not that of the
    // current run.
    const Threshold thresholds[] = {{500, id.achievement_score_500_points},
                                    {1000, id.achievement_score_1000_points},
                                    {2000, id.achievement_score_2000_points}};
    for (const Threshold& t : thresholds) {
        if (Record < t.points) return;
        client.reportProgress(t.achievement, 100.0);
    }
}

// ---- ring trigger ----

void GameCentr::onTriggerEnter(SceneObject& other) {
    if (other.tag() != "ring") return;
    storeOf(*this).setInt(keys::Score, Score_Player);
    addSaturated(Score_Player, kRingPoints);
    scoreText_.show(score, "Score: ", Score_Player);
}

// ---- loss and survival ----

void GameCentr::playerLose() { ADS_ = true; }

void GameCentr::spawn() { startRoutine(survival()); }

Routine GameCentr::survival() {
    // Pays only while the run lasts: a loss ends the routine at once, before any later reward.
    static constexpr std::string GPGSIds::*kRewards[] = {&GPGSIds::achievement_hold_on_one_minute,
                                                         &GPGSIds::achievement_hold_on_two_minutes,
                                                         &GPGSIds::achievement_hold_on_for_three_minutes};
    for (std::string GPGSIds::*achievement : kRewards) {
        // Each minute is counted from the frame that ended the one before, so a late frame shifts
        // the rest: a minute reached at 60.02 makes the next one due at 120.02.
        const double due = engine().time().time() + kSurvivalStepSeconds;
        while (engine().time().time() + kTimeSlack < due) {
            if (onDeath) co_return;
            co_await nextFrame();
        }
        // Checked again because the loss may fall in the very frame that reaches the deadline,
        // when the loop ends without its own check.
        if (onDeath) co_return;
        GameServicesClient& client = gameServices();
        if (client.isSignedIn()) {
            client.reportProgress(ids().*achievement, 100.0);
            // Gold goes with the achievement: without a sign-in the minute passes unpaid, yet the
            // routine carries on to the next. Three signed-in minutes add 15 gold.
            addSaturated(gold, kSurvivalGold);
            goldFromPlay_ += kSurvivalGold;
            storeGold();
        }
    }
}

// ---- sign-in by hand ----

void GameCentr::GooglePG() {
    Engine* eng = &engine();
    gameServices().authenticate([eng](bool ok) { onManualSignIn(*eng, ok); });
}

void GameCentr::onManualSignIn(Engine& engine, bool success) {
    if (success) logSignedIn(engine.log(), engine.module<Services>().gameServices());
    else engine.log().write("Authentication failed");
}

// ---- the rewarded video ----

Routine GameCentr::ShowAdsCOR() {
    co_await wait(1.0);
    // A run started within that second hid the button already; showing it now would put it over the run.
    if (!Starts) AdsBt->setActive(true);
}

void GameCentr::ADSButton() {
    AdService& ads = engine().module<Services>().ads();
    // Leaves before anything is paused; otherwise the run would stop with no video result to
    // restart it.
    if (!ads.isReady(kRewardedVideo)) return;
    // A negative value means that no scale is saved. Without this test a second press during the
    // video would save the 0 set below, and the result would leave the run frozen.
    if (Starts && !onDeath && scaleBeforeVideo_ < 0) {
        // The video covers the run: the run waits for it.
        scaleBeforeVideo_ = engine().time().timeScale();
        engine().time().setTimeScale(0);
    }
    Ref<GameCentr> self(objectRef(), this);
    ads.show(kRewardedVideo, [self](ShowResult result) {
        if (GameCentr* gc = self.get()) gc->onVideoResult(result);
    });
}

void GameCentr::onVideoResult(ShowResult result) {
    // Done before the result is looked at, so a video that was not finished restarts the run too.
    // A saved 0 is a valid scale and is restored like the others.
    if (scaleBeforeVideo_ >= 0) {
        engine().time().setTimeScale(scaleBeforeVideo_);
        scaleBeforeVideo_ = -1;
    }
    if (result != ShowResult::Finished) return;
    addSaturated(gold, kVideoGold);
    storeGold();
    AdsBt->setActive(false);
}

} // namespace tw
