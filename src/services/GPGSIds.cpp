/*
 * Copies the game-services identifiers from the settings into static strings, each under the key
 * "ids." plus the member's own name.
 */
#include "services/GPGSIds.h"

#include "platform/data/Settings.h"

namespace tw {

// Must run before an identifier is read, as they start out empty. A missing key throws midway,
// leaving the members already assigned with their new values.
void GPGSIds::load(const Settings& s) {
    leaderboard_the_most_nimble_bouncer = s.text("ids.leaderboard_the_most_nimble_bouncer");
    achievement_score_500_points = s.text("ids.achievement_score_500_points");
    achievement_score_1000_points = s.text("ids.achievement_score_1000_points");
    achievement_score_2000_points = s.text("ids.achievement_score_2000_points");
    achievement_hold_on_one_minute = s.text("ids.achievement_hold_on_one_minute");
    achievement_hold_on_two_minutes = s.text("ids.achievement_hold_on_two_minutes");
    achievement_hold_on_for_three_minutes = s.text("ids.achievement_hold_on_for_three_minutes");
    achievement_open_the_night_scenes = s.text("ids.achievement_open_the_night_scenes");
    achievement_open_the_desert_scene = s.text("ids.achievement_open_the_desert_scene");
}

} // namespace tw
