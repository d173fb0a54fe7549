#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/ui/KeyShortcuts.h"

using namespace tw;
using tw::test::Clicks;
using tw::test::rectAt;

namespace {

// A menu with Play (Enter) and a level panel of two tiles sharing Enter, whose landscapes are /Land1 and
// /Land2; a pause control with Escape, and Enter only while its backdrop /Canvas/Fon is shown; a backdrop
// /Canvas/Cover that, when shown, lies over the menu.
struct Shortcuts : ::testing::Test, tw::test::UiFixture {
    Shortcuts() {
        engine.registry().add<Clicks>("Clicks");
        auto button = [](const char* name, int x, const std::string& shortcuts, bool active = true) {
            return std::string(R"({"name": ")") + name + R"(", "active": )" + (active ? "true" : "false") +
                   R"(, "components": [)" + rectAt(static_cast<float>(x), 100, 100, 100) +
                   R"(, {"type": "Image"}, {"type": "Clicks"})" + shortcuts + "]}";
        };
        const std::string tile =
            R"(, {"type": "KeyShortcut", "keys": ["%"], "group": "land", "groupKeys": ["Enter"], "usedWhileShown": "/Land%"})";
        auto tileOf = [&](char n) {
            std::string t = tile;
            for (auto at = t.find('%'); at != std::string::npos; at = t.find('%')) t[at] = n;
            return t;
        };
        scene = R"({"objects": [{"name": "Land1", "active": false}, {"name": "Land2", "active": false},
          {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            )" + button("Play", 0, R"(, {"type": "KeyShortcut", "keys": ["Enter", "Space"]})") +
                R"(,
            {"name": "Levels", "active": false, "children": [
              )" +
                button("Level1", 200, tileOf('1')) + "," + button("Level2", 400, tileOf('2')) + R"(]},
            {"name": "Fon", "active": false},
            )" + button("Pause", 600, R"(, {"type": "KeyShortcut", "keys": ["Escape"]},
                         {"type": "KeyShortcut", "keys": ["Enter"], "onlyWhileShown": "/Canvas/Fon"})") +
                R"(,
            {"name": "Cover", "active": false, "components": [)" +
                rectAt(0, 0, 1920, 1080) + R"(, {"type": "Image"}]}]}]})";
        load(scene);
        engine.setSceneBuilder([this](Engine&) { load(scene); });
        engine.frame(0.02);
    }
    std::string scene;
    KeyShortcuts& keys() { return engine.module<KeyShortcuts>(); }
    // The path of what the key clicks ("" for nothing), after the frame that delivers the click.
    std::string press(const char* key) {
        SceneObject* o = keys().press(key);
        engine.frame(0.02);
        return o ? o->path() : "";
    }
    int clicks(const char* path) { return comp<Clicks>(path).clicks; }
};

} // namespace

TEST_F(Shortcuts, AKeyClicksTheButtonThatNamesItOnTheScreenShown) {
    EXPECT_EQ(press("Enter"), "/Canvas/Play");
    EXPECT_EQ(clicks("/Canvas/Play"), 1) << "delivered as a click through the pointer";
    EXPECT_EQ(press("Space"), "/Canvas/Play");
    EXPECT_EQ(press("Escape"), "/Canvas/Pause");
    EXPECT_EQ(press("M"), "") << "no button names it";
    // A covered button takes no key, as it takes no click; the backdrop under the pause control does not
    // hide the pause control's Escape.
    at("/Canvas/Cover").setActive(true);
    EXPECT_EQ(press("Enter"), "");
    at("/Canvas/Cover").setActive(false);
    // Only while its backdrop is shown does the pause control answer Enter (and then it lies on top).
    at("/Canvas/Fon").setActive(true);
    EXPECT_EQ(press("Enter"), "/Canvas/Pause");
    at("/Canvas/Play").setActive(false);
    at("/Canvas/Fon").setActive(false);
    EXPECT_EQ(press("Enter"), "");
    EXPECT_EQ(clicks("/Canvas/Play"), 2);
    EXPECT_EQ(clicks("/Canvas/Pause"), 2);
}

TEST_F(Shortcuts, ASecondPressBeforeTheNextFrameClicksNothing) {
    EXPECT_NE(keys().press("Enter"), nullptr);
    EXPECT_EQ(keys().press("Enter"), nullptr) << "it must see the screen the first press leads to";
    EXPECT_EQ(keys().press("Escape"), nullptr);
    engine.frame(0.02);
    EXPECT_EQ(clicks("/Canvas/Play"), 1);
    EXPECT_NE(keys().press("Escape"), nullptr);
}

TEST_F(Shortcuts, AGroupsKeysClickItsMemberUsedLastOrElseItsFirst) {
    at("/Canvas/Play").setActive(false);
    at("/Canvas/Levels").setActive(true);
    engine.frame(0.02);
    EXPECT_EQ(press("2"), "/Canvas/Levels/Level2");
    EXPECT_EQ(press("Enter"), "/Canvas/Levels/Level1") << "nothing used yet: the first tile";
    at("/Land2").setActive(true); // a run in the second landscape
    engine.frame(0.02);
    at("/Land2").setActive(false);
    EXPECT_EQ(press("Enter"), "/Canvas/Levels/Level2");
    // A restart reloads the scene; the choice stays, and the new tile of that path is the one clicked.
    engine.requestReload();
    engine.frame(0.02);
    at("/Canvas/Levels").setActive(true);
    engine.frame(0.02);
    EXPECT_EQ(press("Enter"), "/Canvas/Levels/Level2");
    EXPECT_EQ(clicks("/Canvas/Levels/Level2"), 1);
    at("/Canvas/Levels").setActive(false);
    EXPECT_EQ(press("1"), "") << "the panel hidden";
}

TEST_F(Shortcuts, AnUnknownKeyNameIsALoadErrorThatSaysWhereAndWhich) {
    const std::string error = loadError(R"({"objects": [{"name": "B", "components": [
        {"type": "KeyShortcut", "keys": ["Enter", "Entr"]}]}]})");
    EXPECT_NE(error.find("ui.json"), std::string::npos) << error;
    EXPECT_NE(error.find("item 1: unknown key 'Entr' (keys: Enter, Space, Escape"), std::string::npos) << error;
}
