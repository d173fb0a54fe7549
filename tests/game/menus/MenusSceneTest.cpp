/*
 * Boots the game's real scene with a store in memory and checks what other code and the player
 * depend on: object paths, the menu strip's resting place, reachable buttons, and the ways through
 * the level panel and the shop. Clicks go through the pointer router, which answers with an empty
 * text on success or the reason for failure. A frame must follow a click before its effects are
 * read. Each test boots its own game, so a purchase or an open panel does not carry over.
 */
#include <gtest/gtest.h>

#include "app/BootGame.h"
#include "game/controller/GameCentr.h"
#include "platform/core/Engine.h"
#include "platform/ui/PointerRouter.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/Widgets.h"

using namespace tw;

namespace {

struct MenusScene : ::testing::Test {
    // game owns the engine and must be declared before the reference, because members are
    // initialised in the order of declaration.
    std::unique_ptr<Engine> game = bootGame({.echoLog = false, .storePath = ":memory:"});
    Engine& engine = *game;
    // Returns null for a path that is not in the scene, which the path test relies on; the other
    // tests use the result directly.
    SceneObject* at(const std::string& p) { return engine.scene().findByPath(p); }
};

} // namespace

// The paths the game controller and the other scene files bind to (docs/scene-map.md).
TEST_F(MenusScene, EveryMappedObjectIsThere) {
    const char* paths[] = {"/Canvas/Menu/title",
                           "/Canvas/Menu/GameName",
                           "/Canvas/Menu/persBG",
                           "/Canvas/Menu/GoldShow",
                           "/Canvas/Menu/Buttons/Play",
                           "/Canvas/Menu/Buttons/Shop",
                           "/Canvas/Menu/Buttons/GoldButton",
                           "/Canvas/Menu/Buttons/RateButton/Comp100",
                           "/Canvas/Menu/Buttons/LeaderboardButton",
                           "/Canvas/Menu/Buttons/AchievementsButton",
                           "/Canvas/Menu/Buttons/Music",
                           "/Canvas/Menu/Buttons/Exit",
                           "/Canvas/Menu/InfoButton",
                           "/Canvas/Menu/ShareButton/Comp500",
                           "/Canvas/Menu/FreeGold",
                           "/Canvas/Menu/PlayGames",
                           "/Canvas/Menu/AdsBt",
                           "/Canvas/Menu/InfoPanel/Exit",
                           "/Canvas/Menu/FreeGoldPanel/ExitFr",
                           "/Canvas/LevelPanel/Level1",
                           "/Canvas/LevelPanel/Level2",
                           "/Canvas/LevelPanel/Level3/gold1000",
                           "/Canvas/LevelPanel/Level3/Rounds1",
                           "/Canvas/LevelPanel/Level3/v1",
                           "/Canvas/LevelPanel/Level4/gold3000",
                           "/Canvas/LevelPanel/Level4/Rounds2",
                           "/Canvas/LevelPanel/Level4/v2",
                           "/Canvas/LevelPanel/Exit1",
                           "/Canvas/ShopPanel/Shop1",
                           "/Canvas/ShopPanel/Shop2",
                           "/Canvas/ShopPanel/Page1/Map1",
                           "/Canvas/ShopPanel/Page1/Map2",
                           "/Canvas/ShopPanel/Page1/Buy3",
                           "/Canvas/ShopPanel/Page1/Buy4",
                           "/Canvas/ShopPanel/Page1/shop1",
                           "/Canvas/ShopPanel/Page1/shop2",
                           "/Canvas/ShopPanel/Page2/Character",
                           "/Canvas/ShopPanel/Exit",
                           "/Canvas/ShopPanel/ExitFr",
                           "/Canvas/HUD/Score",
                           "/Canvas/HUD/Records",
                           "/Canvas/HUD/Records/RecordTime",
                           "/Canvas/HUD/Gold",
                           "/Canvas/HUD/Joystick/Knob",
                           "/Canvas/HUD/Joystick/JumpButton",
                           "/Canvas/HUD/fon",
                           "/Canvas/HUD/PauseMenu/Restart",
                           "/Canvas/HUD/PauseMenu/Music",
                           "/Canvas/fon_lose",
                           "/Canvas/Lose_Buttons/Restart"};
    // EXPECT lets the loop go on after a failure, so one run names every missing path.
    for (const char* p : paths) EXPECT_NE(at(p), nullptr) << p;
    // For these four the object alone is not enough: it must also carry a Label.
    for (const char* p : {"/Canvas/HUD/Score", "/Canvas/HUD/Records", "/Canvas/HUD/Gold", "/Canvas/Menu/GoldShow"})
        EXPECT_NE(at(p)->getComponent<Label>(), nullptr) << p;
}

// The menu strip rests with its lower-left corner 5 units above the canvas bottom.
TEST_F(MenusScene, MenuStripRestsAtLowerLeftFive) {
    // The 5 matters to a strip that scrolls in steps of 10 and stops on an exact match. From 5 it
    // lands on -125 after 13 steps; from 0 it would pass from -120 to -130 and keep moving.
    EXPECT_EQ(at("/Canvas/Menu/Buttons")->getComponent<RectTransform>()->offsetMin.y, 5);
}

// A person can reach every button of the main menu; the panels start hidden.
TEST_F(MenusScene, MainMenuButtonsAreReachable) {
    // whyUnreachable returns the reason as text, so comparing it with an empty text prints the
    // obstacle when a button cannot be reached.
    auto& router = engine.module<PointerRouter>();
    for (const char* p :
         {"/Canvas/Menu/Buttons/Play", "/Canvas/Menu/Buttons/Shop", "/Canvas/Menu/Buttons/Music",
          "/Canvas/Menu/Buttons/Exit", "/Canvas/Menu/FreeGold", "/Canvas/Menu/InfoButton", "/Canvas/Menu/ShareButton",
          "/Canvas/Menu/Buttons/RateButton", "/Canvas/Menu/Buttons/LeaderboardButton",
          "/Canvas/Menu/Buttons/AchievementsButton", "/Canvas/Menu/Buttons/GoldButton"})
        EXPECT_EQ(router.whyUnreachable(*at(p)), "") << p;
    // activeInHierarchy is also false when a parent is inactive, so a panel inside a hidden parent
    // passes as hidden.
    for (const char* p : {"/Canvas/LevelPanel", "/Canvas/ShopPanel", "/Canvas/HUD/PauseMenu", "/Canvas/fon_lose"})
        EXPECT_FALSE(at(p)->activeInHierarchy()) << p;
}

// Play, then the level panel's Back: the whole main menu comes back, the panel goes.
TEST_F(MenusScene, TheLevelPanelsBackBringsTheWholeMenuBack) {
    auto& router = engine.module<PointerRouter>();
    // Runs the components' start before the first click.
    engine.frame(1.0 / 60);
    // These six are switched together: Play hides them and the panel's Exit1 shows them again.
    const char* menu[] = {"/Canvas/Menu/Buttons",    "/Canvas/Menu/GameName",    "/Canvas/Menu/persBG",
                          "/Canvas/Menu/InfoButton", "/Canvas/Menu/ShareButton", "/Canvas/Menu/FreeGold"};
    // The later checks make no sense if Play was not clicked, so a failure here ends the test.
    ASSERT_EQ(router.click(*at("/Canvas/Menu/Buttons/Play")), "");
    engine.frame(1.0 / 60);
    for (const char* p : menu) EXPECT_FALSE(at(p)->activeSelf()) << p;
    ASSERT_EQ(router.click(*at("/Canvas/LevelPanel/Exit1")), "");
    engine.frame(1.0 / 60);
    EXPECT_FALSE(at("/Canvas/LevelPanel")->activeSelf());
    for (const char* p : menu) EXPECT_TRUE(at(p)->activeSelf()) << p;
    // Active flags would not reveal something still lying over the menu; asking the router proves
    // that Play can be clicked again.
    EXPECT_EQ(router.whyUnreachable(*at("/Canvas/Menu/Buttons/Play")), "");
}

// The shop says what it sells and what the player owns: both Buy buttons read "Owned" once bought, and
// the characters page shows every runner with its state.
TEST_F(MenusScene, TheShopShowsWhatIsOwned) {
    engine.frame(1.0 / 60);
    // A failed ASSERT in here returns from the lambda and not from the test, which then continues
    // with the checks after the call.
    auto open = [&](const char* p) {
        ASSERT_EQ(engine.module<PointerRouter>().click(*at(p)), "") << p;
        engine.frame(1.0 / 60);
        engine.frame(1.0 / 60);
    };
    open("/Canvas/Menu/Buttons/Shop");
    auto text = [&](const char* p) { return at(p)->getComponent<Label>()->text; };
    const char* buy3 = "/Canvas/ShopPanel/Page1/Buy3";
    const char* buy4 = "/Canvas/ShopPanel/Page1/Buy4";
    EXPECT_EQ(text(buy3), "Buy: 1000");
    EXPECT_EQ(text(buy4), "Buy: 2000");
    // The characters page has not been opened yet, but its labels must already be right. The first
    // two runners are owned from the beginning.
    EXPECT_EQ(text("/Canvas/ShopPanel/Page2/Owned1"), "Owned");
    EXPECT_EQ(text("/Canvas/ShopPanel/Page2/Owned2"), "Owned");
    // The third runner comes with the scene sold by Buy3, at the same price of 1000; the fourth
    // goes with Buy4 at 2000.
    EXPECT_EQ(text("/Canvas/ShopPanel/Page2/Owned3"), "With Night: 1000 gold");
    auto& gc = *at("/GameCentr")->getComponent<GameCentr>();
    // Exactly the price of the first scene: an equal amount is enough to buy, and nothing is left
    // for the second.
    gc.gold = 1000;
    // The purchase is called directly rather than clicked, so this part tests how the labels
    // follow ownership and not the button's wiring.
    gc.BuyScene1BT();
    engine.frame(1.0 / 60);
    EXPECT_EQ(text(buy3), "Owned");
    EXPECT_EQ(text(buy4), "Buy: 2000");
    open("/Canvas/ShopPanel/Shop2"); // the characters page
    // One purchase changes both pages: Buy3 and the third runner turn to "Owned", while Buy4 and
    // the fourth keep their price.
    EXPECT_EQ(text("/Canvas/ShopPanel/Page2/Owned3"), "Owned");
    EXPECT_EQ(text("/Canvas/ShopPanel/Page2/Owned4"), "With Desert: 2000 gold");
}
