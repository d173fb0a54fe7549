#include <gtest/gtest.h>

#include "app/BootGame.h"
#include "game/controller/GameCentr.h"
#include "game/player/Juice.h"
#include "platform/core/Engine.h"
#include "platform/services/Services.h"
#include "platform/store/ProgressStore.h"
#include "platform/ui/KeyShortcuts.h"
#include "platform/ui/PointerRouter.h"
#include "platform/ui/Widgets.h"

using namespace tw;

namespace {

// The real scene on a fresh store, a run of the first landscape started by clicks.
struct Game {
    std::unique_ptr<Engine> game = bootGame({.echoLog = false, .storePath = ":memory:"});
    Engine& engine = *game;
    SceneObject& at(const std::string& p) { return *engine.scene().findByPath(p); }
    GameCentr& gc() { return *at("/GameCentr").getComponent<GameCentr>(); }
    std::string text(const std::string& p) { return at(p).getComponent<Label>()->text; }
    void startRun() {
        engine.frame(1.0 / 60);
        for (const char* button : {"/Canvas/Menu/Buttons/Play", "/Canvas/LevelPanel/Level1"}) {
            EXPECT_EQ(engine.module<PointerRouter>().click(at(button)), "") << button;
            engine.frame(1.0 / 60);
        }
        EXPECT_TRUE(gc().Starts);
    }
};

} // namespace

// "New record!" exactly when the run's score passed the record it started with (a tie is no record).
TEST(LossReport, NewRecordOnlyWhenTheRunBeatTheRecordItStartedWith) {
    struct Case {
        std::int32_t recordBefore, score;
        bool beaten;
    };
    const Case cases[] = {{0, 3, true}, {10, 10, false}, {10, 11, true}, {10, 4, false}};
    for (const Case& c : cases) {
        Game run;
        run.engine.module<ProgressStore>().setInt("Record", c.recordBefore);
        run.startRun();
        run.gc().Score_Player = c.score;
        run.engine.frame(1.0 / 60);
        run.engine.frame(1.0 / 60);
        const std::int32_t record = std::max(c.recordBefore, c.score);
        EXPECT_EQ(run.text("/Canvas/Lose_Buttons/RunScore"), "Score: " + std::to_string(c.score));
        EXPECT_EQ(run.text("/Canvas/Lose_Buttons/RunRecord"), "Record: " + std::to_string(record));
        EXPECT_EQ(run.at("/Canvas/Lose_Buttons/NewRecord").activeSelf(), c.beaten)
            << "record " << c.recordBefore << ", score " << c.score;
    }
}

// Gold counts from the run's start and only what playing earned: a video watched during the run is
// not the run's gold, nor is what the menu brought before it.
TEST(LossReport, GoldEarnedIsThePlaysOwnFromTheStartOfTheRun) {
    Game game;
    game.engine.frame(1.0 / 60);
    game.gc().gold = 500; // bought, shared, watched before playing
    game.startRun();
    game.gc().Score_ring = 99; // the next tick of the time score turns it into a coin
    game.gc().onVideoResult(ShowResult::Finished);
    for (int i = 0; i < 70; ++i) game.engine.frame(1.0 / 60);
    EXPECT_EQ(game.gc().gold, 531);
    EXPECT_EQ(game.text("/Canvas/Lose_Buttons/RunGold"), "Gold earned: 1");
}

// The video's button is revealed a second after the launch only when no run started in that second.
TEST(LossReport, VideoButtonStaysHiddenInARunStartedWithinTheFirstSecond) {
    Game game;
    game.startRun(); // three frames after the launch
    for (int i = 0; i < 120; ++i) game.engine.frame(1.0 / 60);
    EXPECT_FALSE(game.at("/Canvas/Menu/AdsBt").activeSelf());
    Game idle;
    for (int i = 0; i < 70; ++i) idle.engine.frame(1.0 / 60);
    EXPECT_TRUE(idle.at("/Canvas/Menu/AdsBt").activeSelf()) << "in the menu it still shows after a second";
}

// From a loss to playing again: one press of Enter, Space or R, or a click on "Play again", once the
// screen has been up 400 ms; a press in those first 400 ms does nothing, and Escape or "Menu" leads to
// the menu instead. Landscapes 1 and 2 are always open.
TEST(LossReport, PlayAgainStartsTheSameLandscapeInOnePressAfterTheScreenSettled) {
    const struct {
        const char* name;
        const char* level;
        const char* root;
        const char* key; // null: a click on the button
        bool playsAgain;
    } cases[] = {
        {"Enter in the hills", "/Canvas/LevelPanel/Level1", "/Scene1", "Enter", true},
        {"Space at sea", "/Canvas/LevelPanel/Level2", "/Scene2", "Space", true},
        {"R in the hills", "/Canvas/LevelPanel/Level1", "/Scene1", "R", true},
        {"a click at sea", "/Canvas/LevelPanel/Level2", "/Scene2", nullptr, true},
        {"Escape: the menu", "/Canvas/LevelPanel/Level1", "/Scene1", "Escape", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Game game;
        game.engine.frame(1.0 / 60);
        for (const char* button : {"/Canvas/Menu/Buttons/Play", c.level}) {
            ASSERT_EQ(game.engine.module<PointerRouter>().click(game.at(button)), "") << button;
            game.engine.frame(1.0 / 60);
        }
        int frames = 0;
        while (!game.gc().onDeath && frames++ < 60 * 30) game.engine.frame(1.0 / 60); // standing still
        ASSERT_TRUE(game.gc().onDeath);
        auto press = [&] {
            if (c.key) game.engine.module<KeyShortcuts>().press(c.key);
            else game.engine.module<PointerRouter>().click(game.at("/Canvas/Lose_Buttons/Retry"));
        };
        press(); // at once: too soon
        for (int i = 0; i < 3; ++i) game.engine.frame(1.0 / 60);
        EXPECT_TRUE(game.at("/Canvas/Lose_Buttons").activeSelf()) << "a press in the first 400 ms counts for nothing";
        for (int i = 0; i < 24; ++i) game.engine.frame(1.0 / 60);
        press();
        int toRun = 0;
        while (toRun < 10 && (game.at("/Canvas/Lose_Buttons").activeSelf() || !game.gc().Starts)) {
            game.engine.frame(1.0 / 60);
            ++toRun;
            if (!c.playsAgain && game.at("/Canvas/Menu/GameName").activeSelf()) break;
        }
        EXPECT_EQ(game.gc().Starts, c.playsAgain);
        EXPECT_EQ(game.at(c.root).activeSelf(), c.playsAgain);
        EXPECT_EQ(game.at("/Canvas/Menu/GameName").activeSelf(), !c.playsAgain);
        EXPECT_LE(toRun, 3) << "frames from the press to the new run (or the menu)";
        EXPECT_FLOAT_EQ(game.engine.time().timeScale(), 1.0f);
        if (!c.playsAgain) continue;
        // The run looks as one started from the menu: none of the menu is left over it, and a jump's
        // Space or Enter there goes to the runner, not to the hidden menu's Play.
        for (const char* menu : {"/Canvas/Menu/Buttons", "/Canvas/Menu/persBG", "/Canvas/Menu/FreeGold",
                                 "/Canvas/Menu/InfoButton", "/Canvas/Menu/ShareButton", "/Canvas/LevelPanel"})
            EXPECT_FALSE(game.at(menu).activeInHierarchy()) << menu;
        for (int i = 0; i < 30; ++i) game.engine.frame(1.0 / 60);
        for (const char* key : {"Space", "Enter"}) {
            const SceneObject* clicked = game.engine.module<KeyShortcuts>().press(key);
            EXPECT_EQ(clicked, nullptr) << key << " clicks " << clicked->path();
            game.engine.frame(1.0 / 60);
        }
        EXPECT_FALSE(game.at("/Canvas/LevelPanel").activeInHierarchy());
        EXPECT_TRUE(game.at(c.root).activeSelf());
    }
}

// A loss is seen: the runner's figure tumbles out of the picture and the camera shakes for a moment,
// then rests where it was; a ring picked up leaves sparks that go by themselves.
TEST(LossReport, ALossShakesTheCameraAndTheRunnerTumblesARingSparkles) {
    Game game;
    game.startRun();
    SceneObject& ring = game.engine.scene().createObject("Ring");
    ring.setTag("ring");
    game.at("/Scene1/Player1").getComponent<RingSparks>()->onTriggerEnter(ring);
    game.engine.frame(1.0 / 60);
    auto live = [&](const std::string& name) {
        int n = 0;
        game.engine.scene().forEach([&](const SceneObject& o) { n += o.name() == name && !o.destroyPending(); });
        return n;
    };
    EXPECT_EQ(live("RingSpark"), 1);
    for (int i = 0; i < 40; ++i) game.engine.frame(1.0 / 60);
    EXPECT_EQ(live("RingSpark"), 0);

    const Vec3 rest = game.at("/Main Camera").localPosition();
    bool shook = false;
    int frames = 0;
    while (!game.gc().onDeath && frames++ < 60 * 30) {
        game.engine.frame(1.0 / 60);
        shook = shook || game.at("/Main Camera").localPosition() != rest;
    }
    ASSERT_TRUE(game.gc().onDeath);
    int tumbling = 0;
    game.engine.scene().forEach([&](const SceneObject& o) { tumbling += o.getComponent<Tumble>() != nullptr; });
    EXPECT_EQ(tumbling, 1);
    for (int i = 0; i < 30; ++i) {
        game.engine.frame(1.0 / 60);
        shook = shook || game.at("/Main Camera").localPosition() != rest;
    }
    EXPECT_TRUE(shook);
    EXPECT_EQ(game.at("/Main Camera").localPosition(), rest) << "back at rest after the shake";
}
