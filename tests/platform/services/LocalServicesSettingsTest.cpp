/*
 * Installs the local services from the game's own settings file, once unchanged and then with one
 * fault at a time. The unchanged file must install without a log line, and each fault must stop
 * the installation with a message that names the file and the key.
 */
#include <gtest/gtest.h>

#include "ServicesFixture.h"
#include "platform/core/Errors.h"

using namespace tw;
using tw::testing::ServicesRig;

namespace {

// Returns the message of the DataError thrown while the rig is built, or an empty text when the
// installation succeeds. Another kind of exception passes through and fails the test.
std::string installError(const std::function<void(nlohmann::json&)>& edit) {
    try {
        ServicesRig rig(edit);
    } catch (const DataError& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(LocalServicesSettings, TheGamesSettingsFileInstallsEveryProvider) {
    ServicesRig rig;
    EXPECT_EQ(rig.outcomes().network(), Reachability::LocalArea);
    EXPECT_EQ(rig.services->network().reachability(), Reachability::LocalArea);
    rig.outcomes().setNetwork(Reachability::NotReachable);
    // The provider follows the change made after installation, so it reads the outcome for each
    // question instead of keeping a copy.
    EXPECT_EQ(rig.services->network().reachability(), Reachability::NotReachable);
    EXPECT_NO_THROW(rig.services->addresses().open("market://details?id=org.tumbleway.game"));
    EXPECT_TRUE(rig.engine.log().lines().empty());
}

TEST(LocalServicesSettings, MissingOrBadKeysNameTheFileAndTheKey) {
    struct Case {
        // Only a label for the failure output; the edit decides what is broken.
        const char* key;
        std::function<void(nlohmann::json&)> edit;
        std::string error;
    };
    // Each edit works on a freshly read copy of the settings, so faults do not add up. With the
    // whole "ids" block gone, the message names the first entry looked for, not the block.
    const std::vector<Case> cases = {
        {"network", [](auto& j) { j.erase("network"); }, "settings.json: missing key 'network'"},
        {"network word", [](auto& j) { j["network"] = "wifi"; },
         "settings.json: key 'network' must be one of none, carrier, lan (got 'wifi')"},
        {"player.signIn", [](auto& j) { j["player"].erase("signIn"); }, "settings.json: missing key 'player.signIn'"},
        {"player.name", [](auto& j) { j["player"]["name"] = 3; }, "settings.json: key 'player.name' must be a text"},
        {"ads.result", [](auto& j) { j["ads"]["result"] = "watched"; },
         "settings.json: key 'ads.result' must be one of finished, skipped, failed (got 'watched')"},
        {"ads.videoSeconds", [](auto& j) { j["ads"]["videoSeconds"] = -1; },
         "settings.json: key 'ads.videoSeconds' must be a number of seconds >= 0"},
        {"ads.supported", [](auto& j) { j["ads"]["supported"] = "yes"; },
         "settings.json: key 'ads.supported' must be a boolean"},
        {"ads.gameId", [](auto& j) { j["ads"].erase("gameId"); }, "settings.json: missing key 'ads.gameId'"},
        {"store.link", [](auto& j) { j["store"].erase("link"); }, "settings.json: missing key 'store.link'"},
        {"store.scheme", [](auto& j) { j["store"]["scheme"] = "mar ket"; },
         "settings.json: key 'store.scheme' must be a scheme name such as \"market\" (got 'mar ket')"},
        {"ids", [](auto& j) { j.erase("ids"); },
         "settings.json: missing key 'ids.leaderboard_the_most_nimble_bouncer'"},
        {"ids entry", [](auto& j) { j["ids"]["achievement_score_500_points"] = 500; },
         "settings.json: key 'ids.achievement_score_500_points' must be a text"},
    };
    // The whole message is compared, so a change of wording in the settings checks has to be
    // repeated in the table.
    for (const auto& c : cases) EXPECT_EQ(installError(c.edit), c.error) << c.key;
}
