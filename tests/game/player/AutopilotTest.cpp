// The pilot's view of deadly objects (where their volumes cut the player's plane) and its play on the real
// landscapes: it clears what comes along the ground and does not jump into what passes overhead.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "PlayerFixture.h"
#include "app/OpenedGame.h"
#include "game/player/Autopilot.h"
#include "game/player/PlaneSection.h"

using namespace tw;
using tw::test::PlayerFixture;

TEST_F(PlayerFixture, AVolumeIsSeenWhereItCutsThePlayersPlane) {
    load(tw::test::playerScene(R"(,
    { "name": "Flat", "position": [3, 0, 0], "components": [ { "type": "BoxCollider", "size": [2, 1, 4] } ] },
    { "name": "Offset", "position": [0, 0, -3], "components": [ { "type": "BoxCollider", "size": [1, 1, 2], "center": [0, 2, 3] } ] },
    { "name": "Behind", "position": [0, 0, -10], "components": [ { "type": "BoxCollider", "size": [2, 1, 4] } ] },
    { "name": "Trigger", "components": [ { "type": "BoxCollider", "size": [2, 1, 4], "isTrigger": true } ] },
    { "name": "Turned", "position": [0, 0, -10], "rotation": [0, -160, 0],
      "components": [ { "type": "BoxCollider", "size": [2, 1.5, 13], "center": [0, 0, -6] } ] })"));
    // The turned one is a long box seen end-on: its centre line meets z = 0 at 10 / cos 20° along it.
    const float along = 10 / std::cos(glm::radians(20.0f));
    const float crossX = std::fabs(along * std::sin(glm::radians(20.0f)));
    const float halfCut = 1 / std::cos(glm::radians(20.0f));
    struct Case {
        const char* path;
        bool cuts;
        PlaneRect expected;
    } cases[] = {
        {"/Flat", true, {2, 4, -0.5f, 0.5f}},
        {"/Offset", true, {-0.5f, 0.5f, 1.5f, 2.5f}},
        {"/Behind", false, {}},
        {"/Trigger", false, {}},
        {"/Turned", true, {crossX - halfCut, crossX + halfCut, -0.75f, 0.75f}},
    };
    for (const Case& c : cases) {
        const auto cut = sectionInPlayerPlane(at(c.path));
        ASSERT_EQ(cut.has_value(), c.cuts) << c.path;
        if (!cut) continue;
        EXPECT_NEAR(cut->minX, c.expected.minX, 0.02f) << c.path;
        EXPECT_NEAR(cut->maxX, c.expected.maxX, 0.02f) << c.path;
        EXPECT_NEAR(cut->minY, c.expected.minY, 0.02f) << c.path;
        EXPECT_NEAR(cut->maxY, c.expected.maxY, 0.02f) << c.path;
    }
}

namespace {

struct PilotRun {
    std::int64_t runs, losses, jumps;
};

// `seconds` of play on one landscape of the real scene, both locked landscapes open.
PilotRun pilotPlays(int landscape, double seconds) {
    const auto game = openedGame(std::string(TW_SOURCE_DIR) + "/content/scenes/main.json");
    Engine& engine = *game;
    Autopilot& pilot = Autopilot::install(engine, {.landscape = landscape});
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) engine.frame(1.0 / 60);
    return {pilot.runsStarted(), pilot.losses(), pilot.jumpsAsked()};
}

} // namespace

// Each landscape for 80 s: long enough for the hills' mace, spike and rock in close order, three low passes
// of the sea's eagle, the night's prowler three times with the monsters behind it, and the desert's cowboys.
TEST(Autopilot, ClearsTheFirstEightySecondsOfEveryLandscapeWithoutALoss) {
    for (int landscape = 1; landscape <= 4; ++landscape) {
        const PilotRun run = pilotPlays(landscape, 82);
        EXPECT_EQ(run.runs, 1) << "landscape " << landscape;
        EXPECT_EQ(run.losses, 0) << "landscape " << landscape;
        EXPECT_GE(run.jumps, landscape == 1 || landscape == 4 ? 6 : 3) << "landscape " << landscape;
    }
}
