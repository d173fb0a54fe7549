/*
 * Checks the guarded path to the online services: the network check, the first-press rule,
 * sign-in, the provider's screens, score posts and achievement reports. Presses go through
 * LeaderboardView, while other tests call the static LeaderboardManager functions directly to
 * enter at a later step. The stored HasPlayed and AlreadyAuthenticated values decide how far a
 * request gets, so tests set them before acting. Provider answers arrive frames later, which is
 * why the recorded calls are compared at once and most log lines after stepping. Reading either
 * list empties it.
 */
#include <gtest/gtest.h>

#include "OnlineServicesFixture.h"
#include "game/controller/StoreKeys.h"
#include "game/menus/CanvasManager.h"
#include "game/online/Example.h"
#include "game/online/LeaderboardManager.h"
#include "game/online/LeaderboardView.h"
#include "platform/ui/Widgets.h"

using namespace tw;
using tw::testing::OnlineServicesRig;

namespace {

// The notice object as the game's scene has it: the view, the fade, its canvas and group, and a button.
const char* kNoticeScene = R"({"objects": [
  {"name": "SocialPluginController", "components": [
     {"type": "LeaderboardView"}, {"type": "Canvas"}, {"type": "CanvasGroup"}, {"type": "CanvasManager"}]}
]})";

// Loads the notice scene, lets it start for one frame and then empties the log and the call list,
// so that a test sees just the effects of its own presses.
struct Guarded : OnlineServicesRig {
    Guarded() {
        load(kNoticeScene);
        frames(1);
        newLog();
        calls();
    }
    LeaderboardView& view() { return comp<LeaderboardView>("/SocialPluginController"); }
    Canvas& canvas() { return comp<Canvas>("/SocialPluginController"); }
    CanvasGroup& group() { return comp<CanvasGroup>("/SocialPluginController"); }
};

} // namespace

TEST(GuardedSignIn, FirstPressOnAFreshStoreOnlySetsHasPlayedAndTheSecondSignsIn) {
    // Pointers to members let one loop put all three buttons through the same sequence; the name
    // is there to label failures.
    const std::vector<std::pair<const char*, void (LeaderboardView::*)()>> presses = {
        {"OnShowLeaderboardScore", &LeaderboardView::OnShowLeaderboardScore},
        {"OnShowLeaderboard", &LeaderboardView::OnShowLeaderboard},
        {"OnShowAchievement", &LeaderboardView::OnShowAchievement},
    };
    for (const auto& [name, press] : presses) {
        // A new rig for each button, because the first press leaves HasPlayed in the store and
        // would turn the next button's first press into a second one.
        Guarded rig;
        (rig.view().*press)();
        EXPECT_EQ(rig.store->getInt(keys::HasPlayed), 1) << name;
        EXPECT_EQ(rig.calls(), std::vector<std::string>{}) << name;
        // Longer than the two frames a sign-in answer takes below, so a sign-in started by the
        // first press would have shown itself by now.
        rig.frames(3);
        EXPECT_EQ(rig.newLog(), std::vector<std::string>{}) << name;
        EXPECT_FALSE(rig.games().isSignedIn()) << name;

        (rig.view().*press)();
        EXPECT_EQ(rig.calls(),
                  (std::vector<std::string>{"games.setDebugLog true", "games.activate", "games.authenticate"}))
            << name << ": the screen is not opened after the sign-in the press started";
        rig.frames(2);
        EXPECT_EQ(rig.newLog(), std::vector<std::string>{"Authentication successful"}) << name;
        EXPECT_EQ(rig.store->getInt(keys::AlreadyAuthenticated), 1) << name;
        EXPECT_FALSE(rig.engine.module<ServiceOverlay>().open()) << name;
    }
}

TEST(GuardedSignIn, FailureLogsAndLeavesAlreadyAuthenticatedAlone) {
    Guarded rig;
    // Gets past the first-press rule, which would otherwise end the attempt before the provider is
    // asked.
    rig.store->setInt(keys::HasPlayed, 1);
    rig.outcomes().setSignIn(false);
    LeaderboardManager::AuthenticateToSocialPlatform(rig.engine);
    rig.frames(2);
    EXPECT_EQ(rig.newLog(), std::vector<std::string>{"Authentication failed"});
    EXPECT_EQ(rig.store->getInt(keys::AlreadyAuthenticated), 0);
}

TEST(GuardedSignIn, WithNoNetworkTheNoticeFadesWhateverAlreadyAuthenticatedHolds) {
    // Tried with both values because CallAuthenticate, tested further down, does treat them
    // differently when offline; a press on the view stops earlier in either case.
    for (int already : {0, 1}) {
        Guarded rig;
        rig.store->setInt(keys::AlreadyAuthenticated, already);
        rig.outcomes().setNetwork(Reachability::NotReachable);
        EXPECT_FALSE(rig.canvas().enabled()) << "the notice starts switched off";
        rig.view().OnShowLeaderboard();
        EXPECT_EQ(rig.newLog(), std::vector<std::string>{"No internet connection !"});
        EXPECT_TRUE(rig.canvas().enabled());
        EXPECT_FLOAT_EQ(rig.group().alpha, 1.0f);
        EXPECT_EQ(rig.calls(), std::vector<std::string>{}) << "no sign-in is attempted";
        // The network check comes before the first-press rule, so an offline press does not use up
        // the first press.
        EXPECT_FALSE(rig.store->has(keys::HasPlayed));
        // At 50 frames to the second the three checks fall at 0.9 s, while the notice is held, at
        // 2.2 s, during the fade, and at 4.2 s, after the canvas has been switched off.
        rig.frames(45);
        EXPECT_FLOAT_EQ(rig.group().alpha, 1.0f) << "held for one second";
        rig.frames(65);
        EXPECT_LT(rig.group().alpha, 1.0f);
        EXPECT_TRUE(rig.canvas().enabled());
        rig.frames(100);
        EXPECT_FALSE(rig.canvas().enabled()) << "switched off about three seconds after";
        EXPECT_FLOAT_EQ(rig.group().alpha, 0.0f);
    }
}

TEST(GuardedSignIn, WithoutTheNoticeObjectNoNetworkOnlyLogs) {
    // No scene is loaded here, so there is no notice to show and the call must cope with finding
    // none.
    OnlineServicesRig rig;
    rig.outcomes().setNetwork(Reachability::NotReachable);
    LeaderboardManager::ShowAchievement(rig.engine);
    EXPECT_EQ(rig.newLog(), std::vector<std::string>{"No internet connection !"});
}

TEST(CallAuthenticate, NetworkLostInBetweenStopsOnlyWhenNeverAuthenticated) {
    for (int already : {0, 1}) {
        OnlineServicesRig rig;
        rig.store->setInt(keys::HasPlayed, 1);
        rig.store->setInt(keys::AlreadyAuthenticated, already);
        rig.outcomes().setNetwork(Reachability::NotReachable);
        // Called directly, past the check a press goes through first, to stand for a connection
        // lost after that check. The line is logged in both cases, but a player who has signed in
        // before still gets one authenticate call.
        LeaderboardManager::CallAuthenticate(rig.engine);
        EXPECT_EQ(rig.newLog(), std::vector<std::string>{"No internet connection !"});
        EXPECT_EQ(rig.calls("games.authenticate").size(), already == 1 ? 1u : 0u) << already;
    }
}

TEST(CheckInternetConnection, CarrierAndLocalNetworkCountAsOnline) {
    OnlineServicesRig rig;
    // Only the first entry names std::pair: the element type is deduced from it, and the bare
    // braces after it convert to that type.
    for (auto [r, online] : {std::pair{Reachability::CarrierData, true},
                             {Reachability::LocalArea, true},
                             {Reachability::NotReachable, false}}) {
        rig.outcomes().setNetwork(r);
        EXPECT_EQ(LeaderboardManager::CheckInternetConnection(rig.engine), online);
        // Each round empties the log, so the count belongs to one network state: a single line
        // when offline and none when online.
        EXPECT_EQ(rig.newLog().size(), online ? 0u : 1u);
    }
}

TEST(Screens, SignedInPressesOpenTheProvidersScreens) {
    Guarded rig;
    // Signs in through the client itself, which bypasses the first-press rule, and the next line
    // drops the calls that made.
    rig.signIn();
    rig.calls();
    auto& overlay = rig.engine.module<ServiceOverlay>();
    rig.view().OnShowLeaderboardScore();
    EXPECT_EQ(overlay.screen().kind, ServiceScreen::Kind::Leaderboard);
    // Nothing closes the earlier screen, so each press has to replace the one before it.
    rig.view().OnShowLeaderboard();
    EXPECT_EQ(overlay.screen().kind, ServiceScreen::Kind::AllLeaderboards);
    rig.view().OnShowAchievement();
    EXPECT_EQ(overlay.screen().kind, ServiceScreen::Kind::Achievements);
    EXPECT_EQ(rig.calls(),
              (std::vector<std::string>{"games.showLeaderboard " + rig.ids().leaderboard_the_most_nimble_bouncer,
                                        "games.showLeaderboards", "games.showAchievements"}));
    EXPECT_EQ(LeaderboardView::leaderBoardID(rig.engine), rig.ids().leaderboard_the_most_nimble_bouncer);
}

TEST(ReportScore, LogsTheResultAndTheNewScoreOnlyWhenSignedIn) {
    OnlineServicesRig rig;
    const std::string board = rig.ids().leaderboard_the_most_nimble_bouncer;
    // The request is dropped before it reaches the provider, so neither the log nor the call list
    // may show it.
    LeaderboardManager::ReportScore(rig.engine, 200, board);
    rig.frames(3);
    EXPECT_EQ(rig.newLog(), std::vector<std::string>{}) << "signed out: no callback, no line";
    EXPECT_EQ(rig.calls("games.reportScore"), std::vector<std::string>{});

    rig.signIn();
    LeaderboardManager::ReportScore(rig.engine, 200, board);
    // signIn passes no callback and so logs nothing itself; an empty log here means that the
    // score's answer has not yet arrived.
    EXPECT_EQ(rig.newLog(), std::vector<std::string>{}) << "the answer comes later";
    rig.frames(2);
    EXPECT_EQ(rig.newLog(), (std::vector<std::string>{"Reported score successfully", "New Score:200"}));

    rig.outcomes().setReportScore(false);
    // 9000000000 does not fit in 32 bits, so finding it whole in the log shows that the score is
    // carried in a wider type. The New Score line follows a failed report as well.
    LeaderboardManager::ReportScore(rig.engine, 9000000000LL, board);
    rig.frames(2);
    EXPECT_EQ(rig.newLog(), (std::vector<std::string>{"Failed to report score", "New Score:9000000000"}));
    rig.frames(20);
    // The call list was last read before signing in, so it holds both posts; twenty more frames
    // after the failure would have added any retry.
    EXPECT_EQ(rig.calls("games.reportScore").size(), 2u) << "never repeated";
}

TEST(CheckAchievementUnlock, StoredRecordGivesItsThresholdsInOrder) {
    const std::vector<std::pair<int, std::size_t>> cases = {{0, 0}, {499, 0}, {500, 1}, {1999, 2}, {2000, 3}};
    for (const auto& [record, count] : cases) {
        OnlineServicesRig rig;
        const std::vector<std::string> all = {rig.ids().achievement_score_500_points,
                                              rig.ids().achievement_score_1000_points,
                                              rig.ids().achievement_score_2000_points};
        rig.signIn();
        rig.calls();
        // The thresholds are tested against the stored record, so no controller or scene is
        // needed.
        rig.store->setInt(keys::Record, record);
        LeaderboardManager::CheckAchievementUnlock(rig.engine);
        std::vector<std::string> reported;
        // A recorded call reads "games.reportProgress <id> 100". Cutting off the prefix leaves the
        // id and the percentage, and the first space separates them.
        for (auto& c : rig.calls("games.reportProgress ")) {
            const std::string rest = c.substr(std::string("games.reportProgress ").size());
            EXPECT_EQ(rest.substr(rest.find(' ')), " 100") << record;
            reported.push_back(rest.substr(0, rest.find(' ')));
        }
        // The expected list is the first `count` ids, so order is checked as well as number: 1999
        // must give the 500 id and then the 1000 id.
        EXPECT_EQ(reported, std::vector<std::string>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count)))
            << record;
    }
}

TEST(CheckAchievementUnlock, SignedOutReportsNothing) {
    OnlineServicesRig rig;
    // Past all three thresholds, so the empty result can only come from being signed out.
    rig.store->setInt(keys::Record, 2500);
    LeaderboardManager::CheckAchievementUnlock(rig.engine);
    EXPECT_EQ(rig.calls("games.reportProgress"), std::vector<std::string>{});
}

TEST(Example, SignsInWhenCreatedAndPostsTwoHundredFiveSecondsLater) {
    OnlineServicesRig rig;
    // Without this the first-press rule would take up the sign-in made at creation, and the later
    // post needs a signed-in player.
    rig.store->setInt(keys::HasPlayed, 1);
    rig.load(R"({"objects": [{"name": "Sample", "components": [{"type": "Example"}]}]})");
    rig.frames(1);
    EXPECT_EQ(rig.calls("games.authenticate").size(), 1u);
    // With the frame above this makes 246 frames, or 4.92 s, just before the post; ten more make
    // 5.12 s.
    rig.frames(245);
    EXPECT_EQ(rig.calls("games.reportScore"), std::vector<std::string>{});
    rig.frames(10);
    EXPECT_EQ(rig.calls("games.reportScore"),
              std::vector<std::string>{"games.reportScore " + rig.ids().leaderboard_the_most_nimble_bouncer + " 200"});
    // Gives the provider's answer time to arrive, since the two result lines are logged from it.
    rig.frames(2);
    auto log = rig.newLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "Reported score successfully");
    EXPECT_EQ(log.back(), "New Score:200");
}
