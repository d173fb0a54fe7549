/*
 * Checks the running record count, its label and its stored copy, and in a separate test the
 * component that shows an object by platform. RecordLabel puts the label and the counter on one
 * object; the tests seed the store before building the scene, because the counter takes its
 * starting value from there.
 */
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "game/menus/Record.h"
#include "platform/ui/Widgets.h"

using namespace tw;

namespace {

struct RecordLabel : ::testing::Test, tw::test::MenuFixture {
    // `extra` is spliced in after the "txt" member, so it has to bring its own leading comma.
    void build(const char* extra = "") {
        load(std::string(R"({"objects": [{"name": "R", "components": [{"type": "Label"},
                 {"type": "Record", "txt": "/R:Label")") +
             extra + "}]}]}");
    }
    std::string text() { return comp<Label>("/R").text; }
};

} // namespace

TEST_F(RecordLabel, CountsFromTheStoredValue) {
    store->setInt("Рекорд", 41);
    build(R"(, "Score_Player": 7)");
    auto& record = comp<Record>("/R");
    engine.frame(0.45);
    EXPECT_EQ(text(), "Рекорд: 41");
    engine.frame(0.45);
    engine.frame(0.45); // 1.35 s: one count, and the time beyond the second is dropped
    EXPECT_EQ(record.Score_Player, 42);
    EXPECT_EQ(text(), "Рекорд: 41") << "the label shows the count before this frame's advance";
    // Had the spare 0.35 s been kept, these two frames would reach 1.25 s and count again; from
    // zero they reach 0.9 s, and the third makes 1.35.
    engine.frame(0.45);
    engine.frame(0.45);
    EXPECT_EQ(record.Score_Player, 42);
    engine.frame(0.45);
    EXPECT_EQ(record.Score_Player, 43);
    EXPECT_EQ(store->getInt("Рекорд"), 42);
}

TEST_F(RecordLabel, AnAbsentValueStartsFromTheScenesValue) {
    build(R"(, "Score_Player": 7)");
    engine.frame(0.5);
    EXPECT_EQ(text(), "Рекорд: 7");
    EXPECT_EQ(store->getInt("Рекорд", -1), 7);
}

TEST_F(RecordLabel, OnDeathFreezesTheCountButStillWritesIt) {
    build(R"(, "onDeath": true)");
    for (int i = 0; i < 10; ++i) engine.frame(0.5);
    EXPECT_EQ(text(), "Рекорд: 0");
    // The component keeps its own count after starting, so the 99 is overwritten rather than read
    // back.
    store->setInt("Рекорд", 99);
    engine.frame(0.5);
    EXPECT_EQ(store->getInt("Рекорд"), 0) << "written again every frame";
}

TEST_F(RecordLabel, TheCountStopsAtTheThirtyTwoBitLimit) {
    store->setInt("Рекорд", 2147483646);
    build();
    // The first count reaches 2147483647 and the later ones must leave it there, since one more
    // would overflow a signed 32-bit int.
    for (int i = 0; i < 12; ++i) engine.frame(0.5); // four counts
    EXPECT_EQ(comp<Record>("/R").Score_Player, 2147483647);
    EXPECT_EQ(text(), "Рекорд: 2147483647");
}

TEST(PlatformFilter, ShowsTheObjectOnlyWhenTheRunningPlatformsFlagIsSet) {
    struct Case {
        const char* platform;
        const char* flags;
        bool shown;
    };
    const Case cases[] = {
        {"android", R"("showAndroid": false)", false},
        {"android", R"("showStandalone": false, "showIOS": false, "showWebGL": false)", true},
        {"standalone", R"("showStandalone": false)", false},
        {"standalone", R"("showAndroid": false)", true},
        {"ios", R"("showIOS": false)", false},
        {"webgl", R"("showWebGL": false)", false},
    };
    for (const Case& c : cases) {
        // The platform is fixed at construction, so each case needs its own fixture. Flags left
        // out of a case count as set.
        tw::test::MenuFixture f(c.platform);
        f.load(std::string(R"({"objects": [{"name": "X", "components": [{"type": "ShowOnlyTargetPlatform", )") +
               c.flags + "}]}]}");
        f.engine.frame(0.02);
        EXPECT_EQ(f.at("/X").activeSelf(), c.shown) << c.platform << " " << c.flags;
    }
}
