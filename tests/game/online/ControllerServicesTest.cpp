/*
 * Runs the game controller against the local service providers and checks sign-in, score and
 * achievement reports, and video rewards. ControllerRig loads a minimal scene, and its tests set
 * the providers' outcomes, call the controller and step frames, because answers arrive some frames
 * after a request. Results are read from the log, the recorded calls and the store; reading the
 * log or the calls also empties them, so each read covers just what happened since the one before.
 */
#include <gtest/gtest.h>

#include "OnlineServicesFixture.h"
#include "game/controller/GameCentr.h"
#include "game/controller/StoreKeys.h"
#include "platform/services/LocalGameServices.h"

using namespace tw;
using tw::testing::OnlineServicesRig;

namespace {

// The controller with just the objects its start, frame step and service callbacks touch.
const char* kScene = R"({"objects": [
  {"name": "Labels", "components": [{"type": "Label"}]},
  {"name": "PlayGames", "active": false},
  {"name": "AdsBt", "active": false},
  {"name": "GameCentr", "components": [{"type": "GameCentr",
     "PlayGames": "/PlayGames", "AdsBt": "/AdsBt",
     "score": "/Labels", "record": "/Labels", "Golds": "/Labels", "GoldsShow": "/Labels"}]}
]})";

struct ControllerRig : OnlineServicesRig {
    explicit ControllerRig(const std::function<void(nlohmann::json&)>& edit = {}) : OnlineServicesRig(edit) {
        // The base class has already registered the game types, so the controller is added only if
        // it is absent, which avoids a second registration under one name.
        if (!engine.registry().has<GameCentr>()) engine.registry().add<GameCentr>("GameCentr");
    }
    void start() {
        load(kScene);
        frames(1);
    }
    GameCentr& gc() { return comp<GameCentr>("/GameCentr"); }
};

} // namespace

TEST(ControllerSignIn, FailureAtCreationShowsPlayGamesAndAManualSuccessLeavesItShown) {
    // The edit runs on the settings JSON before the providers are installed, so the failing
    // sign-in and the player name are in place when the controller is created.
    ControllerRig rig([](auto& j) {
        j["player"]["signIn"] = "fail";
        j["player"]["name"] = "Ada";
    });
    rig.start();
    rig.frames(2);
    EXPECT_TRUE(rig.at("/PlayGames").activeSelf());
    EXPECT_EQ(rig.newLog(), std::vector<std::string>{}) << "a failed sign-in at creation logs nothing";

    rig.outcomes().setSignIn(true);
    rig.gc().GooglePG();
    rig.frames(2);
    EXPECT_EQ(rig.newLog(),
              (std::vector<std::string>{"Authentication successful",
                                        "Username: Ada\nUser ID: " + LocalGameServices::playerIdFor("Ada") +
                                            "\nIsUnderage: False"}));
    EXPECT_TRUE(rig.at("/PlayGames").activeSelf());

    rig.outcomes().setSignIn(false);
    rig.gc().GooglePG();
    rig.frames(2);
    EXPECT_EQ(rig.newLog(), std::vector<std::string>{"Authentication failed"});
}

TEST(ControllerRecord, RecordAchievementsComeInOrderAndTheNewRecordIsPosted) {
    // The values sit on both sides of the thresholds: 499 earns nothing, 500 earns the first
    // achievement, 1999 the 500 and 1000 ones, and 2000 all three.
    const std::vector<std::pair<int, std::size_t>> cases = {{499, 0}, {500, 1}, {1999, 2}, {2000, 3}};
    for (const auto& [record, reports] : cases) {
        ControllerRig rig;
        rig.start();
        rig.frames(2); // signed in
        // Discards the calls made during start and sign-in.
        rig.calls();
        rig.gc().Score_Player = record; // the next frame step stores and posts it
        rig.frames(1);
        const std::string board = rig.ids().leaderboard_the_most_nimble_bouncer;
        EXPECT_EQ(rig.calls("games.reportScore"),
                  std::vector<std::string>{"games.reportScore " + board + " " + std::to_string(record)});
        rig.frames(1); // one physics step
        // The reportScore read above emptied the whole call list, not just the matching entries,
        // so this holds only what the second frame reported.
        const auto progress = rig.calls("games.reportProgress");
        const std::vector<std::string> all = {rig.ids().achievement_score_500_points,
                                              rig.ids().achievement_score_1000_points,
                                              rig.ids().achievement_score_2000_points};
        ASSERT_EQ(progress.size(), reports) << record;
        for (std::size_t i = 0; i < reports; ++i) EXPECT_EQ(progress[i], "games.reportProgress " + all[i] + " 100");
        auto log = rig.newLog();
        // Guards the size() - 2 index below, which would wrap round on a shorter log. Sign-in
        // lines may come first, so only the last two entries are compared.
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[log.size() - 2], "Reported score successfully");
        EXPECT_EQ(log.back(), "New Score:" + std::to_string(record));
    }
}

TEST(ControllerVideo, TwoFinishedVideosPaySixtyAndWriteGoldEachTime) {
    ControllerRig rig;
    rig.start();
    rig.outcomes().setAdReady(true);
    rig.frames(50); // the button shows after a second
    ASSERT_TRUE(rig.at("/AdsBt").activeSelf());
    for (int video = 1; video <= 2; ++video) {
        rig.at("/AdsBt").setActive(true); // as the shop's exit button does between them
        rig.gc().ADSButton();
        EXPECT_TRUE(rig.engine.module<ServiceOverlay>().videoPlaying());
        // With 50 frames to the second, 249 frames are 4.98 s, just short of the end of the video,
        // and three more make 5.04 s. Gold must go from 0 to 30 in the first round and from 30 to
        // 60 in the second.
        rig.frames(249);
        EXPECT_EQ(rig.gc().gold, 30 * (video - 1)) << "paid only after the five seconds";
        rig.frames(3);
        EXPECT_EQ(rig.gc().gold, 30 * video);
        EXPECT_EQ(rig.store->getInt(keys::gold), 30 * video);
        EXPECT_FALSE(rig.at("/AdsBt").activeSelf());
    }
}

TEST(ControllerVideo, SkippedFailedOrNotReadyChangeNothing) {
    const std::vector<std::pair<const char*, std::function<void(LocalOutcomes&)>>> cases = {
        {"skipped",
         [](LocalOutcomes& o) {
             o.setAdReady(true);
             o.setAdResult(ShowResult::Skipped);
         }},
        {"failed",
         [](LocalOutcomes& o) {
             o.setAdReady(true);
             o.setAdResult(ShowResult::Failed);
         }},
        {"not ready", [](LocalOutcomes& o) { o.setAdReady(false); }},
    };
    for (const auto& [name, setUp] : cases) {
        ControllerRig rig;
        rig.start();
        rig.frames(60);
        rig.newLog();
        // Applied after the sixty frames, so the wait for the button runs under the default
        // outcomes and the case affects just the press.
        setUp(rig.outcomes());
        rig.gc().ADSButton();
        // Eight seconds, well past the five a paid video takes, so a late reward would show up.
        rig.frames(400);
        EXPECT_EQ(rig.gc().gold, 0) << name;
        // Stricter than comparing with 0: the key must not have been written at all.
        EXPECT_FALSE(rig.store->has(keys::gold)) << name;
        EXPECT_TRUE(rig.at("/AdsBt").activeSelf()) << name;
        EXPECT_EQ(rig.newLog(), std::vector<std::string>{}) << name;
    }
}
