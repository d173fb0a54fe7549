/*
 * Fills the identifier struct from the settings and hands out the copy that the engine holds as a
 * module. The two functions meet only through the engine: of() looks the module up there, so the
 * result of fromSettings() has to be registered before anything asks for it.
 */
#include "game/controller/GPGSIds.h"

#include "platform/core/Engine.h"
#include "platform/data/Settings.h"

namespace tw {

GPGSIds GPGSIds::fromSettings(const Settings& s) {
    GPGSIds ids;
    // The key is "ids." plus the field's name; a new identifier needs a field, a line here and a
    // settings entry.
    ids.leaderboard_the_most_nimble_bouncer = s.text("ids.leaderboard_the_most_nimble_bouncer");
    ids.achievement_score_500_points = s.text("ids.achievement_score_500_points");
    ids.achievement_score_1000_points = s.text("ids.achievement_score_1000_points");
    ids.achievement_score_2000_points = s.text("ids.achievement_score_2000_points");
    ids.achievement_hold_on_one_minute = s.text("ids.achievement_hold_on_one_minute");
    ids.achievement_hold_on_two_minutes = s.text("ids.achievement_hold_on_two_minutes");
    ids.achievement_hold_on_for_three_minutes = s.text("ids.achievement_hold_on_for_three_minutes");
    ids.achievement_open_the_night_scenes = s.text("ids.achievement_open_the_night_scenes");
    ids.achievement_open_the_desert_scene = s.text("ids.achievement_open_the_desert_scene");
    return ids;
}

const GPGSIds& GPGSIds::of(const Engine& engine) { return engine.module<GPGSIds>(); }

} // namespace tw
