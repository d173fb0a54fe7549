/*
 * Connects the leaderboard and achievement buttons to LeaderboardManager and reports the score
 * achievements. The two classes call each other: this one asks the manager to open screens, and
 * the manager comes back here for the offline notice and the achievement check.
 */
#include "game/online/LeaderboardView.h"

#include "game/controller/GPGSIds.h"
#include "game/controller/StoreKeys.h"
#include "game/menus/CanvasManager.h"
#include "game/online/LeaderboardManager.h"
#include "platform/core/Engine.h"
#include "platform/services/Services.h"
#include "platform/store/ProgressStore.h"

namespace tw {

// Returns a reference, so a caller that keeps the identifier beyond the life of the engine's set
// needs its own copy.
const std::string& LeaderboardView::leaderBoardID(const Engine& engine) {
    return GPGSIds::of(engine).leaderboard_the_most_nimble_bouncer;
}

void LeaderboardView::describe(Describe<LeaderboardView>& d) {
    d.op("OnShowLeaderboardScore", &LeaderboardView::OnShowLeaderboardScore)
        .op("OnShowLeaderboard", &LeaderboardView::OnShowLeaderboard)
        .op("OnShowAchievement", &LeaderboardView::OnShowAchievement)
        .op("NoInternetConnection", &LeaderboardView::NoInternetConnection);
}

void LeaderboardView::OnShowLeaderboardScore() {
    LeaderboardManager::ShowLeaderboards(engine(), leaderBoardID(engine()));
}

void LeaderboardView::OnShowLeaderboard() { LeaderboardManager::ShowLeaderboards(engine()); }

void LeaderboardView::OnShowAchievement() { LeaderboardManager::ShowAchievement(engine()); }

void LeaderboardView::NoInternetConnection() {
    // Without a CanvasManager on the same object the notice is skipped.
    if (auto* canvas = object().getComponent<CanvasManager>()) canvas->fadeOutCanvas();
}

// Works upwards and stops at the first threshold not reached: a record of 1200 reports the 500 and
// 1000 achievements and returns before 2000. A record of exactly 500 counts. Nothing is remembered
// here, so every call reports the reached ones again.
void LeaderboardView::checkAchievementUnlock(Engine& engine) {
    const std::int32_t record = engine.module<ProgressStore>().getInt(keys::Record, 0);
    GameServicesClient& games = engine.module<Services>().gameServices();
    if (record < 500 || !games.isSignedIn()) return;
    const GPGSIds& ids = GPGSIds::of(engine);
    games.reportProgress(ids.achievement_score_500_points, 100.0);
    if (record < 1000) return;
    games.reportProgress(ids.achievement_score_1000_points, 100.0);
    if (record < 2000) return;
    games.reportProgress(ids.achievement_score_2000_points, 100.0);
}

} // namespace tw
