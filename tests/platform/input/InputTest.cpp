/*
 * Checks how several input sources are merged under declared names, and how a scene file declares
 * those names. Sources are added by address and read when an axis or button is asked for, so a
 * change in a source shows at once. Names must be declared first, and axes and buttons are kept
 * apart.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/data/SceneLoader.h"
#include "platform/input/Input.h"
#include "platform/input/Types.h"

using namespace tw;

namespace {

TEST(Input, AnAxisTakesTheStrongestSourceAndAButtonIsHeldWhileAnySourceHoldsIt) {
    Input input;
    input.declareAxis("Horizontal");
    input.declareButton("Jump");
    ScriptInput script, stick;
    input.addSource(&script);
    input.addSource(&stick);
    EXPECT_EQ(input.axis("Horizontal"), 0.0f);
    EXPECT_FALSE(input.button("Jump"));

    script.setAxis("Horizontal", 0.3f);
    stick.setAxis("Horizontal", -0.8f);
    // Strength is the distance from 0: -0.8 beats 0.3 and keeps its sign. When the stick drops to
    // 0.1, the script's 0.3 wins again.
    EXPECT_FLOAT_EQ(input.axis("Horizontal"), -0.8f);
    stick.setAxis("Horizontal", 0.1f);
    EXPECT_FLOAT_EQ(input.axis("Horizontal"), 0.3f);

    stick.hold("Jump");
    EXPECT_TRUE(input.button("Jump"));
    script.hold("Jump");
    stick.release("Jump");
    EXPECT_TRUE(input.button("Jump"));
    // The script never let go of Jump, so taking the source away must end its hold.
    input.removeSource(&script);
    EXPECT_FALSE(input.button("Jump"));
}

TEST(Input, ReadingAnUndeclaredNameThrowsNamingIt) {
    Input input;
    input.declareAxis("Horizontal");
    try {
        input.axis("Vertical");
        FAIL() << "no throw";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("'Vertical'"), std::string::npos) << e.what();
    }
    EXPECT_THROW(input.button("Horizontal"), std::invalid_argument); // an axis is not a button
}

TEST(Input, TheSceneFileDeclaresTheNamesAndBadSectionsSayWhere) {
    Engine engine{{.echoLog = false}};
    registerInputTypes(engine.registry());
    installInputModules(engine);
    loadSceneText(engine, "main.json", R"({ "input": { "axes": ["Horizontal"], "buttons": ["Jump", "Fire"] } })");
    Input& input = engine.module<Input>();
    EXPECT_TRUE(input.hasAxis("Horizontal"));
    EXPECT_TRUE(input.hasButton("Fire"));
    EXPECT_FALSE(input.hasButton("Horizontal"));

    struct Case {
        const char* section;
        const char* message;
    };
    // The cases load into the same engine one after another. Positions in a list count from 0, so
    // the 3 after "Jump" is reported at /input/buttons/1.
    for (const Case& c : {Case{R"({ "axes": "Horizontal" })", "main.json: /input/axes: expected a list of names"},
                          Case{R"({ "buttons": ["Jump", 3] })", "main.json: /input/buttons/1: expected a name"},
                          Case{R"({ "sticks": [] })", "main.json: /input/sticks: unknown setting"}}) {
        SCOPED_TRACE(c.section);
        try {
            loadSceneText(engine, "main.json", std::string(R"({ "input": )") + c.section + "}");
            ADD_FAILURE() << "loaded";
        } catch (const DataError& e) {
            // Only the start is compared, so the message may go on with more detail.
            EXPECT_TRUE(std::string(e.what()).starts_with(c.message)) << e.what();
        }
    }
}

} // namespace
