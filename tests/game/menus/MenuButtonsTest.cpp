/*
 * Clicks the buttons of a small menu, level panel and shop, and checks what is shown, stored and
 * played. The scene is assembled as JSON text in the constructor, where many buttons carry
 * identical component data, so a button's action depends on its object's name. Tests run one frame
 * first to start the components, then use click, which routes a press and release and runs another
 * frame. flags turns the visible state into one text that can be compared as a whole.
 */
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "game/controller/GameCentr.h"
#include "game/controller/Types.h"
#include "game/menus/MenuButtons.h"

using namespace tw;
using tw::test::clickable;

namespace {

// The click sound lasts 0.1 s, so it is still playing after the 1/60 s frame that click runs, and
// sounding can detect it.
const char* kSprites = R"("sprites": {"on": {"shape": "circle"}, "off": {"shape": "rect"}, "scene": {"shape": "rect"}},
                          "clips": {"click": {"wave": "square", "from": 880, "seconds": 0.1}})";
// The leading comma lets this follow another component's text directly.
const char* kClick = R"(, {"type": "AudioSource", "clip": "click"})";

// The main menu's six objects, the level panel with its locks, the shop and the buttons that drive them.
struct MenuButtons : ::testing::Test, tw::test::MenuFixture {
    MenuButtons() {
        // The controller's types must be registered before load, because the scene contains a
        // GameCentr component.
        registerGameTypes(engine.registry());
        const std::string six = R"("GameName": "/C/GameName", "Buttons": "/C/Buttons", "persBG": "/C/persBG",
                                   "info": "/C/info", "share": "/C/share", "frGold": "/C/frGold")";
        // The field GameCentr is bound to the plain object ShopExtra here, while the play button's
        // sc below names the component on GC.
        const std::string b = R"({"type": "buttons", "mus_on": "on", "mus_off": "off", "shops": "/C/ShopPanel",
                                  "GameCentr": "/C/ShopExtra", "level": "/C/level", )" +
                              six + "}" + kClick;
        const std::string s = R"({"type": "Shop", "shops": "/C/ShopPanel", "Shop1": "/C/ShopPanel/Page1",
                                  "Shop2": "/C/ShopPanel/Page2", "AdsBt": "/C/AdsBt", )" +
                              six + "}" + kClick;
        const std::string play = R"({"type": "buttonsPlay", "level": "/C/level", "gold1000": "/C/level/gold1000",
                                     "gold3000": "/C/level/gold3000", "sc": "/GC:GameCentr", )" +
                                 six + "}" + kClick;
        std::string objects;
        for (const char* name : {"GameName", "Buttons", "persBG", "info", "share", "frGold", "ShopExtra"})
            objects += std::string(R"({"name": ")") + name + R"("},)";
        // AdsBt starts hidden, so a test can tell which of the shop's exits shows it.
        objects += R"({"name": "AdsBt", "active": false},)";
        objects += R"({"name": "level", "active": false, "children": [{"name": "gold1000"}, {"name": "gold3000"}]},)";
        // Each rectangle is 100 wide and x grows by 100 before each use, so no button covers
        // another and the pointer reaches the intended one. Music spans 100 to 200, Restart 200 to
        // 300, and the shop's buttons continue the same row.
        int x = 0;
        // Restart and restart differ in case alone, and Other matches no action; both serve the
        // test of names that do nothing.
        for (const char* name : {"Music", "Restart", "Exit", "Exit1", "Shop", "restart", "Other"})
            objects += clickable(name, x += 100, b) + ",";
        objects += clickable("Play", x += 100, play) + ",";
        objects +=
            R"({"name": "ShopPanel", "active": false, "children": [{"name": "Page1"}, {"name": "Page2", "active": false},)";
        for (const char* name : {"ExitFr", "Exit", "Shop1", "Shop2", "Map1", "Character"})
            objects += clickable(name, x += 100, s) + ",";
        // The loop leaves a comma after the last button, which JSON does not allow before the
        // closing bracket.
        objects.pop_back();
        objects += "]}";
        // GC is inactive; here it holds the round counters that the play button reads through sc,
        // and a test writes them directly.
        load(std::string("{") + kSprites +
             R"(, "objects": [{"name": "GC", "active": false, "components": [{"type": "GameCentr"}]},
              {"name": "C", "components": [{"type": "Canvas"}], "children": [)" +
             objects + "]}]}");
    }
    bool sounding(const char* path) { return comp<AudioSource>(path).isPlaying(); }
    std::string musicPicture() { return comp<Image>("/C/Music").sprite.name(); }
    // Active flags of the main menu's six objects and the panels, as one text ("111111 0 0").
    std::string flags() {
        std::string out;
        for (const char* p : {"/C/GameName", "/C/Buttons", "/C/persBG", "/C/info", "/C/share", "/C/frGold"})
            out += at(p).activeSelf() ? '1' : '0';
        // With the whole menu shown and both panels closed the result is "111111 level=0 shop=0".
        return out + " level=" + (at("/C/level").activeSelf() ? "1" : "0") +
               " shop=" + (at("/C/ShopPanel").activeSelf() ? "1" : "0");
    }
};

} // namespace

TEST_F(MenuButtons, MusicSwitchFromAnAbsentValue) {
    engine.frame(0.02);
    // With nothing stored, the start sets no picture and leaves the volume at 1. The state still
    // counts as on, so the first click switches to off.
    EXPECT_EQ(musicPicture(), "");
    EXPECT_EQ(volume(), 1);
    click("/C/Music");
    EXPECT_EQ(store->getString("Music"), "off");
    EXPECT_EQ(musicPicture(), "off");
    EXPECT_EQ(volume(), 0);
    click("/C/Music");
    EXPECT_EQ(store->getString("Music"), "on");
    EXPECT_EQ(musicPicture(), "on");
    EXPECT_EQ(volume(), 1);
}

TEST_F(MenuButtons, AnOddStoredMusicValueCountsAsOn) {
    store->setString("Music", "maybe");
    engine.frame(0.02);
    EXPECT_EQ(musicPicture(), "");
    EXPECT_EQ(volume(), 1);
    click("/C/Music");
    EXPECT_EQ(store->getString("Music"), "off");
    EXPECT_EQ(volume(), 0);
}

TEST_F(MenuButtons, AStoredOffMutesAtStart) {
    // The button reads the setting when it starts, so the value must be stored before the first
    // frame.
    store->setString("Music", "off");
    engine.frame(0.02);
    EXPECT_EQ(musicPicture(), "off");
    EXPECT_EQ(volume(), 0);
}

TEST_F(MenuButtons, TenClicksLeaveTheScaleAsItWas) {
    engine.frame(0.02);
    // One button for each of the three behaviours: buttons, Shop and buttonsPlay.
    for (const char* path : {"/C/Other", "/C/ShopPanel/Map1", "/C/Play"}) {
        if (std::string(path).find("ShopPanel") != std::string::npos) at("/C/ShopPanel").setActive(true);
        // A starting scale other than 1 shows whether a release brings back the button's own scale
        // or just sets 1.
        at(path).setLocalScale({0.8f, 0.8f, 1});
        auto& router = engine.module<PointerRouter>();
        ASSERT_EQ(router.press(at(path)), "") << path;
        engine.frame(0.02);
        EXPECT_GT(at(path).localScale().x, 0.8f) << path;
        ASSERT_EQ(router.release(at(path)), "");
        engine.frame(0.02);
        // With the press and release above these make ten clicks. The comparison is exact, so a
        // small rounding error left by each release would be noticed.
        for (int i = 0; i < 9; ++i) click(path);
        EXPECT_EQ(at(path).localScale(), Vec3(0.8f, 0.8f, 1)) << path;
    }
}

TEST_F(MenuButtons, PressGrowsByTheButtonsOwnFactor) {
    at("/C/ShopPanel").setActive(true);
    engine.frame(0.02);
    auto& router = engine.module<PointerRouter>();
    router.press(at("/C/Other"));
    router.press(at("/C/ShopPanel/Map1"));
    engine.frame(0.02);
    // The second press took over; the first keeps its grown scale until its own release.
    EXPECT_FLOAT_EQ(at("/C/Other").localScale().x, 1.05f);
    // The growth factor belongs to the behaviour: 1.05 for buttons, 1.03 for Shop.
    EXPECT_FLOAT_EQ(at("/C/ShopPanel/Map1").localScale().x, 1.03f);
}

TEST_F(MenuButtons, PlayOpensTheLevelPanelAndMarksTheLockedScenes) {
    struct Case {
        int round, round2;
        bool lock3, lock4;
    };
    // Each lock follows its own counter: lock3 is shown while round is 0, lock4 while round2 is 0.
    // In the last case round 2 still opens the third scene, so values above 1 count too, and the
    // fourth stays locked.
    const Case cases[] = {{0, 0, true, true}, {0, 1, true, false}, {1, 1, false, false}, {2, 0, false, true}};
    engine.frame(0.02);
    for (const Case& c : cases) {
        comp<GameCentr>("/GC").round = c.round;
        comp<GameCentr>("/GC").round2 = c.round2;
        // The previous round's click hid these; showing them again makes every round test the
        // hiding.
        for (const char* p : {"/C/Buttons", "/C/frGold", "/C/info", "/C/share"}) at(p).setActive(true);
        click("/C/Play");
        EXPECT_FALSE(sounding("/C/Play")) << "the play button is silent";
        EXPECT_EQ(at("/C/level/gold1000").activeSelf(), c.lock3) << c.round << " " << c.round2;
        EXPECT_EQ(at("/C/level/gold3000").activeSelf(), c.lock4) << c.round << " " << c.round2;
        EXPECT_EQ(flags(), "000000 level=1 shop=0");
    }
}

TEST_F(MenuButtons, ShopOpensAndItsExitsShowTheMainMenu) {
    engine.frame(0.02);
    click("/C/Shop");
    EXPECT_EQ(flags(), "000000 level=0 shop=1");
    EXPECT_TRUE(at("/C/ShopExtra").activeSelf());
    click("/C/ShopPanel/Shop2");
    EXPECT_FALSE(at("/C/ShopPanel/Page1").activeSelf());
    EXPECT_TRUE(at("/C/ShopPanel/Page2").activeSelf());
    click("/C/ShopPanel/Shop1");
    EXPECT_TRUE(at("/C/ShopPanel/Page1").activeSelf());
    EXPECT_FALSE(at("/C/ShopPanel/Page2").activeSelf());
    click("/C/ShopPanel/Exit");
    EXPECT_EQ(flags(), "111111 level=0 shop=0");
    // Exit and ExitFr both restore the menu, but AdsBt appears after ExitFr and stays hidden after
    // Exit.
    EXPECT_FALSE(at("/C/AdsBt").activeSelf());
    click("/C/Shop");
    click("/C/ShopPanel/ExitFr");
    EXPECT_EQ(flags(), "111111 level=0 shop=0");
    EXPECT_TRUE(at("/C/AdsBt").activeSelf());
}

TEST_F(MenuButtons, Exit1LeavesTheLevelPanel) {
    engine.frame(0.02);
    click("/C/Play");
    // Exit1 is driven by the buttons behaviour, unlike the shop's exits, and closes the level
    // panel rather than the shop.
    click("/C/Exit1");
    EXPECT_EQ(flags(), "111111 level=0 shop=0");
}

TEST_F(MenuButtons, NamesOutsideTheTablesChangeNothing) {
    // The panel is opened before the flags are recorded, since a hidden Map1 or Character could
    // not be clicked.
    at("/C/ShopPanel").setActive(true);
    engine.frame(0.02);
    const std::string before = flags();
    // restart in lower case must not reload the scene: names are matched with case.
    for (const char* p : {"/C/restart", "/C/Other", "/C/ShopPanel/Map1", "/C/ShopPanel/Character"}) {
        click(p);
        EXPECT_TRUE(sounding(p)) << p << " plays its click";
    }
    EXPECT_EQ(flags(), before);
    EXPECT_FALSE(engine.quitRequested());
    EXPECT_EQ(store->getString("Music"), "");
}

TEST_F(MenuButtons, RestartSetsNormalSpeedAndReloads) {
    engine.frame(0.02);
    engine.time().setTimeScale(0.1f);
    // The reference follows the object, not its path. After the reload it is dead, while the same
    // path finds the newly built button.
    const ObjectRef old = at("/C/Restart").ref();
    click("/C/Restart");
    EXPECT_EQ(timeScale(), 1);
    EXPECT_FALSE(old.alive());
    EXPECT_NE(engine.scene().findByPath("/C/Restart"), nullptr);
}

TEST_F(MenuButtons, ExitSignsOutAndQuits) {
    engine.frame(0.02);
    // Drops the calls recorded so far, so a sign-out found below comes from the click.
    engine.module<Services>().takeCalls();
    click("/C/Exit");
    EXPECT_TRUE(engine.quitRequested());
    const auto calls = engine.module<Services>().takeCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "games.signOut"), calls.end());
}
