/*
 * Runs the local game services through sign-in, scores, achievements, saving and their screens,
 * mostly in a headless engine that the tests advance by hand. A request is made first and its
 * answer is looked for only after some frames have run, because answers come in a later frame and
 * not inside the call. Tests that need a signed-in player sign in before they report or show,
 * since reports and screens are refused without one. The saving tests write through one engine or
 * database and then read the same file through a separate connection, so they check what reached
 * the file and not what the session remembers.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <tuple>

#include "ServicesFixture.h"
#include "platform/services/LocalGameServices.h"
#include "platform/store/Database.h"
#include "platform/store/ProgressStore.h"

using namespace tw;
using tw::testing::ServicesRig;

namespace {

// Both ids have to exist in the game settings, because the tests below expect the titles that
// belong to them: "The most nimble bouncer" for the board and "Score 500 points" for the
// achievement.
const std::string kBoard = "CgkI_tumbleway_lb_bouncer";
const std::string kAch500 = "CgkI_tumbleway_ach_500";

// Gives access to best() and unlocked(), which the tests call on the local class. The cast is
// unchecked, so it holds only while the rig installs LocalGameServices.
LocalGameServices& client(ServicesRig& rig) { return static_cast<LocalGameServices&>(rig.services->gameServices()); }

// Signs in without a callback and lets two frames pass for the answer. A failed ASSERT leaves only
// this helper, so the calling test would carry on signed out and fail again further down.
void signIn(ServicesRig& rig) {
    rig.services->gameServices().authenticate(nullptr);
    rig.frames(2);
    ASSERT_TRUE(rig.services->gameServices().isSignedIn());
}

// The local services of a headless game with the game's settings (on the store it has, if any), asked to
// sign in and answered.
LocalGameServices& localServicesSignedIn(Engine& engine) {
    auto& settings = engine.addModule(
        std::make_unique<Settings>(Settings::fromText("settings.json", tw::testing::gameSettingsJson().dump())));
    // A test that wants its scores in a file adds and opens the store before it gets here.
    installLocalServices(engine, settings, true);
    auto& games = static_cast<LocalGameServices&>(engine.module<Services>().gameServices());
    games.authenticate(nullptr);
    // This frame delivers the sign-in answer. Without it the caller would get services that are
    // still signed out and drop its first report.
    engine.frame(0.02);
    return games;
}

} // namespace

TEST(LocalGameServices, SignInAnswersInALaterFrameWithTheSettingsOutcome) {
    for (bool ok : {true, false}) {
        ServicesRig rig([ok](auto& j) {
            j["player"]["signIn"] = ok ? "ok" : "fail";
            j["player"]["name"] = "Ada";
        });
        auto& games = rig.services->gameServices();
        int calls = 0;
        // Starts as the opposite of the expected outcome, so the check below passes only if the
        // callback really wrote it.
        bool result = !ok;
        games.authenticate([&](bool success) {
            ++calls;
            result = success;
        });
        EXPECT_EQ(calls, 0) << "never inside the request";
        EXPECT_FALSE(games.isSignedIn());
        // One frame more than the other tests wait, which gives a second, unwanted answer the
        // chance to show up in the count.
        rig.frames(3);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(result, ok);
        EXPECT_EQ(games.isSignedIn(), ok);
        EXPECT_EQ(games.userName(), ok ? "Ada" : "");
        // After a refused sign-in both the name and the id are empty, so neither can be taken for
        // a known player.
        EXPECT_EQ(games.userId(), ok ? LocalGameServices::playerIdFor("Ada") : "");
        EXPECT_FALSE(games.underage());
    }
}

TEST(LocalGameServices, ScriptOutcomeAppliesToTheNextRequestAndEmptyNameMeansTheSystemUser) {
    ServicesRig rig([](auto& j) { j["player"]["name"] = ""; });
    // Set after the rig was built from its settings, and it still decides the request that
    // follows.
    rig.outcomes().setSignIn(false);
    bool result = true;
    rig.services->gameServices().authenticate([&](bool s) { result = s; });
    rig.frames(2);
    EXPECT_FALSE(result);
    rig.outcomes().setSignIn(true);
    signIn(rig);
    EXPECT_EQ(rig.services->gameServices().userName(), LocalGameServices::systemUserName());
    EXPECT_FALSE(rig.services->gameServices().userName().empty());
}

TEST(LocalGameServices, ScoreReportsKeepTheBestAndAnswerOnceLater) {
    ServicesRig rig;
    auto& games = rig.services->gameServices();
    std::vector<bool> answers;
    games.reportScore(300, kBoard, [&](bool s) { answers.push_back(s); });
    rig.frames(2);
    EXPECT_EQ(answers, std::vector<bool>{false}) << "signed out: the report fails";
    // best() is optional: a board without a kept score gives no value, which is different from a
    // best of 0.
    EXPECT_FALSE(client(rig).best(kBoard));

    signIn(rig);
    // The highest score sits in the middle. Keeping the first would leave 300 and keeping the last
    // would leave 500, so only a real maximum gives 900.
    for (std::int64_t score : {300, 900, 500}) games.reportScore(score, kBoard, [&](bool s) { answers.push_back(s); });
    // Still just the signed-out answer: the three new reports have been made, but none may answer
    // before a frame runs.
    EXPECT_EQ(answers.size(), 1u);
    rig.frames(2);
    EXPECT_EQ(answers, (std::vector<bool>{false, true, true, true}));
    EXPECT_EQ(client(rig).best(kBoard), 900);

    // A report that fails must not count, even when it is higher: 5000 is answered with false and
    // the best stays 900.
    rig.outcomes().setReportScore(false);
    games.reportScore(5000, kBoard, [&](bool s) { answers.push_back(s); });
    rig.frames(2);
    EXPECT_FALSE(answers.back());
    EXPECT_EQ(client(rig).best(kBoard), 900);
}

TEST(LocalGameServices, AchievementUnlocksAtOneHundredAndRepeatsWriteNothing) {
    ServicesRig rig;
    auto& games = rig.services->gameServices();
    games.reportProgress(kAch500, 100.0);
    EXPECT_FALSE(client(rig).unlocked(kAch500)) << "dropped while signed out";
    signIn(rig);
    games.reportProgress(kAch500, 40.0);
    // Also shows that the 100 reported while signed out was not held back and applied at sign-in,
    // since 40 alone does not unlock.
    EXPECT_FALSE(client(rig).unlocked(kAch500));
    games.reportProgress(kAch500, 100.0);
    EXPECT_TRUE(client(rig).unlocked(kAch500));
    EXPECT_TRUE(rig.logged("services: achievement unlocked: Score 500 points"));
    // Taken after the unlock has logged its line, so the thousand repeats are measured against a
    // log that already contains it.
    const auto lines = rig.engine.log().lines().size();
    for (int i = 0; i < 1000; ++i) games.reportProgress(kAch500, 100.0);
    EXPECT_EQ(rig.engine.log().lines().size(), lines) << "a repeat logs nothing";
    EXPECT_TRUE(client(rig).unlocked(kAch500));
    auto calls = rig.services->takeCalls();
    // The recorded call writes the progress 100.0 without decimals.
    EXPECT_EQ(calls.back(), "games.reportProgress " + kAch500 + " 100");
}

TEST(LocalGameServices, BestsAndAchievementsLiveInTheirOwnTablesOfTheProgressFile) {
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("tw-services-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "progress.db").string();
    // A file left by an earlier run with the same process id would give the first launch old
    // scores.
    std::filesystem::remove(path);
    // The first launch writes and the second only reads. The engine lives inside the loop body, so
    // it is destroyed in between and the second launch can know the values only from the file.
    for (int launch = 0; launch < 2; ++launch) {
        Engine engine{{.echoLog = false}};
        auto& store = engine.addModule(std::make_unique<ProgressStore>(engine.log()));
        store.open(path);
        auto json = tw::testing::gameSettingsJson();
        json["player"]["name"] = "Ada";
        auto& settings = engine.addModule(std::make_unique<Settings>(Settings::fromText("settings.json", json.dump())));
        installLocalServices(engine, settings, true);
        auto& games = static_cast<LocalGameServices&>(engine.module<Services>().gameServices());
        games.authenticate(nullptr);
        engine.frame(0.02);
        engine.frame(0.02);
        if (launch == 0) {
            games.reportScore(1234, kBoard, nullptr);
            games.reportProgress(kAch500, 100);
            store.setInt("Record", 1234);
            engine.frame(0.02);
        } else {
            EXPECT_EQ(games.best(kBoard), 1234);
            EXPECT_TRUE(games.unlocked(kAch500));
            EXPECT_EQ(store.getInt("Record"), 1234) << "the store's own table is untouched";
            // The score table shares the file with the store, but its name must not turn up as one
            // of the store's own keys.
            EXPECT_FALSE(store.has("services_scores"));
        }
    }
    Database db;
    db.open(path, Database::Mode::ReadOnly);
    EXPECT_EQ(db.queryInt("SELECT best FROM services_scores"), 1234);
    // Exactly one row, so the second launch added no duplicate.
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM services_achievements WHERE progress >= 100"), 1);
    db.close();
    std::filesystem::remove_all(dir);
}

// The writes are prepared once; when the store opens another file they must follow it there.
TEST(LocalGameServices, ScoresFollowTheStoreWhenItOpensAnotherFile) {
    const auto dir = std::filesystem::temp_directory_path() / ("tw-services-reopen-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string first = (dir / "first.db").string(), second = (dir / "second.db").string();
    {
        Engine engine{{.echoLog = false}};
        auto& store = engine.addModule(std::make_unique<ProgressStore>(engine.log()));
        store.open(first);
        LocalGameServices& games = localServicesSignedIn(engine);
        games.reportScore(100, kBoard, nullptr);
        games.reportProgress(kAch500, 10);
        store.open(second);
        // Both values are higher than the ones before (200 over 100, and 20 over 10), so neither
        // report can be passed over as no improvement, and each has to be written to the file now
        // open.
        games.reportScore(200, kBoard, nullptr);
        games.reportProgress(kAch500, 20);
        engine.frame(0.02);
    }
    // The first file must still hold 100 and 10. Had the later writes gone through statements
    // bound to it, it would show 200 and 20 and the second file would lack them.
    for (const auto& [path, best, progress] : {std::tuple{first, 100, 10.0}, std::tuple{second, 200, 20.0}}) {
        Database db;
        db.open(path, Database::Mode::ReadOnly);
        EXPECT_EQ(db.queryInt("SELECT best FROM services_scores"), best) << path;
        // Progress can have a fraction, so the query casts it to a whole number before queryInt
        // reads it.
        EXPECT_EQ(db.queryInt("SELECT CAST(progress AS INTEGER) FROM services_achievements"), progress) << path;
    }
    std::filesystem::remove_all(dir);
}

// A headless run far faster than real time commits the store once per interval: the bests and achievements
// go with those commits (and the one at exit), not in a transaction of their own at every new best.
TEST(LocalGameServices, BestsGoToTheFileWithTheStoresCommits) {
    const auto dir = std::filesystem::temp_directory_path() / ("tw-services-commits-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "progress.db").string();
    // Opens a new read-only connection for each query, so it sees what has been committed and
    // nothing that is still pending in the store.
    const auto inFile = [&](const char* sql) {
        Database db;
        db.open(path, Database::Mode::ReadOnly);
        return db.queryInt(sql);
    };
    // max() over an empty table is null, and coalesce turns that into 0.
    const char* best = "SELECT coalesce(max(best), 0) FROM services_scores";
    const char* unlocked = "SELECT count(*) FROM services_achievements WHERE progress >= 100";
    {
        Engine engine{{.echoLog = false}};
        auto& store = engine.addModule(std::make_unique<ProgressStore>(engine.log()));
        store.open(path);
        LocalGameServices& games = localServicesSignedIn(engine);
        // The loop below runs 300 frames of 0.02, which add up to 6 and stay far below this
        // interval, so no second commit falls due during it.
        store.setCommitInterval(3600);
        for (int score = 1; score <= 300; ++score) {
            games.reportScore(score, kBoard, nullptr);
            engine.frame(0.02);
        }
        games.reportProgress(kAch500, 100);
        engine.frame(0.02);
        EXPECT_EQ(inFile(best), 1) << "the first commit starts the interval; the later bests wait for the next";
        EXPECT_EQ(inFile(unlocked), 0);
        EXPECT_EQ(games.best(kBoard), 300) << "the session has it meanwhile";
        // The file still says 1 here. If signing in simply replaced the session's bests with those
        // of the file, 300 would be lost.
        games.signOut();
        games.authenticate(nullptr);
        engine.frame(0.02);
        engine.frame(0.02);
        EXPECT_EQ(games.best(kBoard), 300) << "signing in again keeps what is not in the file yet";
        EXPECT_TRUE(store.flush());
        EXPECT_EQ(inFile(best), 300);
        EXPECT_EQ(inFile(unlocked), 1);
        store.setCommitInterval(0);
        // No frame follows this report, so 301 can reach the file only when the engine is
        // destroyed at the end of the block.
        games.reportScore(301, kBoard, nullptr);
    } // the store's last commit as the game ends
    EXPECT_EQ(inFile(best), 301);
    std::filesystem::remove_all(dir);
}

// A progress file that can only be read: its scores are read; a refused write is logged once, not for
// every new best, and the bests are kept for the session.
TEST(LocalGameServices, AReadOnlyProgressFileIsReadAndARefusedWriteLoggedOnce) {
    const auto dir = std::filesystem::temp_directory_path() / ("tw-services-ro-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string withScores = (dir / "scores.db").string(), bare = (dir / "bare.db").string();
    {
        ServicesRig rig([](auto& j) { j["player"]["name"] = "Ada"; });
        Database db;
        db.open(withScores);
        // The services get the database by pointer and do not own it. They are declared after it
        // and so are destroyed before it, an order that has to stay.
        LocalGameServices games(*rig.services, rig.outcomes(), rig.overlay(), rig.engine.log(), &db, {});
        games.authenticate(nullptr);
        rig.frames(2);
        games.reportScore(1234, kBoard, nullptr);
        Database other;
        other.open(bare);
        // Makes a real database file that has none of the tables for scores and achievements.
        // Opened read-only later, it cannot be given them either.
        other.exec("CREATE TABLE t(x)");
    }
    for (const auto& [path, best] : {std::pair{withScores, 1234}, std::pair{bare, 0}}) {
        ServicesRig rig([](auto& j) { j["player"]["name"] = "Ada"; });
        Database db;
        db.open(path, Database::Mode::ReadOnly);
        LocalGameServices games(*rig.services, rig.outcomes(), rig.overlay(), rig.engine.log(), &db, {});
        games.authenticate(nullptr);
        rig.frames(2);
        ASSERT_TRUE(games.isSignedIn()) << path;
        // The bare file yields no best at all, and value_or makes that comparable with the 0 in
        // the list.
        EXPECT_EQ(games.best(kBoard).value_or(0), best) << path;
        // Each score is a new best and so a new attempt to write, yet the three refusals together
        // may log only one line.
        for (int score : {2000, 3000, 4000}) games.reportScore(score, kBoard, nullptr);
        games.reportProgress(kAch500, 50);
        EXPECT_EQ(games.best(kBoard), 4000) << path << ": kept for the session";
        int faults = 0;
        // rfind with position 0 matches only at the start of the text, so this counts the lines
        // that begin with the prefix.
        for (const auto& l : rig.engine.log().lines()) faults += l.text.rfind("services: cannot", 0) == 0;
        EXPECT_FALSE(rig.loggedStart("services: cannot read")) << path;
        EXPECT_TRUE(rig.loggedStart("services: cannot save a score (kept for this session)")) << path;
        EXPECT_EQ(faults, 2) << path << ": one line for the scores, one for the achievement";
    }
    std::filesystem::remove_all(dir);
}

TEST(LocalGameServices, ScreensOpenOverTheGameUntilClosedAndNeedASignedInPlayer) {
    ServicesRig rig([](auto& j) { j["player"]["name"] = "Ada"; });
    auto& games = rig.services->gameServices();
    games.showAchievements();
    EXPECT_FALSE(rig.overlay().open());
    signIn(rig);
    games.reportScore(700, kBoard, nullptr);
    games.reportProgress(kAch500, 100);

    games.showLeaderboard(kBoard);
    ASSERT_TRUE(rig.overlay().open());
    EXPECT_EQ(rig.overlay().screen().kind, ServiceScreen::Kind::Leaderboard);
    EXPECT_EQ(rig.overlay().screen().title, "The most nimble bouncer");
    EXPECT_EQ(rig.overlay().screen().lines, std::vector<std::string>{"1. Ada  700"});
    // Many frames pass without a click, to show that no timer closes the screen.
    rig.frames(50);
    EXPECT_TRUE(rig.overlay().open()) << "stays until the player closes it";

    // The leaderboard is still open. The new screen takes its place without a close in between.
    games.showAchievements();
    // Everything read through this name comes before the next show call, which gives the overlay
    // another screen.
    const auto& ach = rig.overlay().screen();
    EXPECT_EQ(ach.kind, ServiceScreen::Kind::Achievements);
    // An ASSERT, because the lines below index into the list and must not run when it is shorter.
    ASSERT_EQ(ach.lines.size(), 8u);
    EXPECT_EQ(ach.lines[5], "[x] Score 500 points");
    EXPECT_EQ(ach.lines[6], "[ ] Score 1000 points");

    games.showLeaderboards();
    EXPECT_EQ(rig.overlay().screen().kind, ServiceScreen::Kind::AllLeaderboards);
    EXPECT_EQ(rig.overlay().screen().lines, std::vector<std::string>{"The most nimble bouncer  700"});

    // click() returns whether the overlay took the click. While a screen is open, even a click
    // that hits nothing is taken, so it does not reach the game underneath.
    EXPECT_TRUE(rig.overlay().click(0.5f, 0.5f)) << "a click outside the button is swallowed";
    EXPECT_TRUE(rig.overlay().open());
    const auto b = ServiceOverlay::kButton;
    // The middle of the button, computed from its corner and size, so the test still holds when
    // the button moves.
    EXPECT_TRUE(rig.overlay().click(b.x + b.w / 2, b.y + b.h / 2));
    EXPECT_FALSE(rig.overlay().open());
    // The same point as before, but with no screen open the click is left to the game.
    EXPECT_FALSE(rig.overlay().click(0.5f, 0.5f));

    games.signOut();
    EXPECT_FALSE(games.isSignedIn());
    EXPECT_EQ(rig.services->takeCalls().back(), "games.signOut");
}
