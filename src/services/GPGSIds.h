#pragma once
#include <string>

namespace tw {

class Settings;

// The leaderboard and achievement identifiers of the game-services console. Their values are settings
// (content/settings.json, "ids.NAME"), read once at start-up by load().
struct GPGSIds {
    static inline std::string leaderboard_the_most_nimble_bouncer;
    static inline std::string achievement_score_500_points;
    static inline std::string achievement_score_1000_points;
    static inline std::string achievement_score_2000_points;
    static inline std::string achievement_hold_on_one_minute;
    static inline std::string achievement_hold_on_two_minutes;
    static inline std::string achievement_hold_on_for_three_minutes;
    static inline std::string achievement_open_the_night_scenes;
    static inline std::string achievement_open_the_desert_scene;

    // Throws DataError naming the settings file and the missing key.
    static void load(const Settings& settings);
};

} // namespace tw
