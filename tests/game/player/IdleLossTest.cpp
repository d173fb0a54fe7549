// A player who starts a run and then never moves nor jumps: every landscape ends such a run, not so soon
// that a first-time player cannot see the first threat come, and not so late that the landscape is safe.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "app/OpenedGame.h"
#include "game/player/Autopilot.h"
#include "platform/core/Engine.h"

using namespace tw;

namespace {

// Game seconds from the start of the run to the loss, or -1 when the player still stands after `limit`.
double idleLossSeconds(int landscape, std::uint32_t seed, double limit) {
    const auto game = openedGame(std::string(TW_SOURCE_DIR) + "/content/scenes/main.json", seed);
    Engine& engine = *game;
    Autopilot& pilot = Autopilot::install(engine, {.landscape = landscape, .standStill = true});
    const int frames = static_cast<int>((limit + 3) * 60);
    for (int i = 0; i < frames && pilot.losses() == 0; ++i) engine.frame(1.0 / 60);
    return pilot.losses() > 0 ? pilot.lastRunSeconds() : -1;
}

} // namespace

TEST(IdlePlayer, LosesBetweenThreeAndTwentyFiveSecondsInEveryLandscapeOnAnySeed) {
    const std::uint32_t seeds[] = {1, 2, 977, 4000000007u};
    for (int landscape = 1; landscape <= 4; ++landscape) {
        for (std::uint32_t seed : seeds) {
            const double seconds = idleLossSeconds(landscape, seed, 30);
            EXPECT_GE(seconds, 3) << "landscape " << landscape << " seed " << seed << " (-1: never lost)";
            EXPECT_LE(seconds, 25) << "landscape " << landscape << " seed " << seed;
        }
    }
}

// Runs differ: over six seeds the idle player's loss comes at more than one moment in every landscape
// (the obstacles' timing draws on the run's seed), and a seed played twice loses at the same moment.
TEST(IdlePlayer, LosesAtDifferentMomentsOnDifferentSeedsAndAtTheSameOnTheSameSeed) {
    for (int landscape = 1; landscape <= 4; ++landscape) {
        SCOPED_TRACE("landscape " + std::to_string(landscape));
        std::set<double> moments;
        for (std::uint32_t seed = 1; seed <= 6; ++seed) moments.insert(idleLossSeconds(landscape, seed, 30));
        EXPECT_GT(moments.size(), 1u);
        EXPECT_EQ(idleLossSeconds(landscape, 4, 30), idleLossSeconds(landscape, 4, 30));
    }
}
