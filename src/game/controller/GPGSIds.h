#pragma once
#include <string>

#include "platform/core/EngineModule.h"

namespace tw {

class Engine;
class Settings;

// The leaderboard and achievement identifiers of the game-services console. Their values are settings
// (content/settings.json, "ids.NAME"): built once at start-up and kept by the engine, where every request
// reads them.
struct GPGSIds : EngineModule {
    std::string leaderboard_the_most_nimble_bouncer;
    std::string achievement_score_500_points;
    std::string achievement_score_1000_points;
    std::string achievement_score_2000_points;
    std::string achievement_hold_on_one_minute;
    std::string achievement_hold_on_two_minutes;
    std::string achievement_hold_on_for_three_minutes;
    std::string achievement_open_the_night_scenes;
    std::string achievement_open_the_desert_scene;

    // Throws DataError naming the settings file and the missing key.
    static GPGSIds fromSettings(const Settings& settings);
    // The identifiers the engine was started with.
    static const GPGSIds& of(const Engine& engine);
};

} // namespace tw
