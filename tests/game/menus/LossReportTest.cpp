#include <gtest/gtest.h>

#include "app/AllTypes.h"
#include "app/Modules.h"
#include "game/controller/GameCentr.h"
#include "platform/core/Engine.h"
#include "platform/data/SceneLoader.h"
#include "platform/store/ProgressStore.h"
#include "platform/ui/PointerRouter.h"
#include "platform/ui/Widgets.h"

using namespace tw;

namespace {

// The real scene on a fresh store, a run of the first landscape started by clicks.
struct Game {
    Engine engine{{.echoLog = false}};
    Game() {
        registerAllTypes(engine.registry());
        AppOptions options;
        options.storePath = ":memory:";
        installModules(engine, options);
        loadSceneFile(engine, std::string(TW_SOURCE_DIR) + "/content/scenes/main.json");
    }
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

// Gold counts from the run's start: what the menu brought before it is not earned in the run.
TEST(LossReport, GoldEarnedCountsFromTheStartOfTheRun) {
    Game game;
    game.engine.frame(1.0 / 60);
    game.gc().gold = 500; // bought, shared, watched before playing
    game.startRun();
    game.gc().gold += 7; // coins and rewards of the run
    game.engine.frame(1.0 / 60);
    EXPECT_EQ(game.text("/Canvas/Lose_Buttons/RunGold"), "Gold earned: 7");
}
