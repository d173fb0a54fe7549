/*
 * Checks that the service ids are read from the "ids" section of the settings, and that loading
 * fails when a key is missing.
 */
#include <gtest/gtest.h>

#include "../../platform/services/ServicesFixture.h"
#include "game/controller/GPGSIds.h"
#include "platform/core/Errors.h"

using namespace tw;

TEST(GPGSIds, ValuesComeFromTheSettingsAndAMissingOneNamesFileAndKey) {
    auto j = tw::testing::gameSettingsJson();
    const GPGSIds ids = GPGSIds::fromSettings(Settings::fromText("settings.json", j.dump()));
    EXPECT_EQ(ids.leaderboard_the_most_nimble_bouncer, j["ids"]["leaderboard_the_most_nimble_bouncer"]);
    EXPECT_EQ(ids.achievement_open_the_desert_scene, j["ids"]["achievement_open_the_desert_scene"]);

    // The expected text joins the name given to fromText with section and key, so both must stay
    // in step.
    j["ids"].erase("achievement_hold_on_two_minutes");
    try {
        GPGSIds::fromSettings(Settings::fromText("settings.json", j.dump()));
        FAIL() << "no error";
    } catch (const DataError& e) {
        EXPECT_STREQ(e.what(), "settings.json: missing key 'ids.achievement_hold_on_two_minutes'");
    }
}
