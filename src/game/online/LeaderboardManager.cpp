/*
 * Puts a sign-in check in front of the game services. The Show operations open the provider's
 * screen when signed in; otherwise they go through AuthenticateToSocialPlatform, which tries to
 * sign in when online and shows a notice when not. A sign-in started this way does not open the
 * screen afterwards, so the player has to ask again. What must be remembered between calls is kept
 * as flags in the store.
 */
#include "game/online/LeaderboardManager.h"

#include "game/controller/ServiceSteps.h"
#include "game/controller/StoreKeys.h"
#include "game/online/LeaderboardView.h"
#include "platform/core/Engine.h"
#include "platform/services/Services.h"
#include "platform/store/ProgressStore.h"

namespace tw {

namespace {
GameServicesClient& client(Engine& engine) { return engine.module<Services>().gameServices(); }
} // namespace

void LeaderboardManager::CallAuthenticate(Engine& engine) {
    ProgressStore& store = engine.module<ProgressStore>();
    // The first call ever only sets the flag and returns, so the second call is the earliest that
    // can sign in.
    if (store.getInt(keys::HasPlayed, 0) == 0) {
        store.setInt(keys::HasPlayed, 1);
        return;
    }
    // Being offline stops the sign-in only if none has succeeded before. The network check runs
    // first, so its log line is written even when the sign-in goes ahead.
    if (!CheckInternetConnection(engine) && store.getInt(keys::AlreadyAuthenticated, 0) == 0) return;
    GameServicesClient& games = client(engine);
    games.setDebugLog(true);
    games.activate();
    // The answer may come after this function has returned, so the callback holds a copy of the
    // pointer and not a reference to a local. The engine must outlive the request.
    Engine* eng = &engine;
    games.authenticate([eng](bool success) {
        if (success) {
            eng->module<ProgressStore>().setInt(keys::AlreadyAuthenticated, 1);
            eng->log().write("Authentication successful");
        } else {
            eng->log().write("Authentication failed");
        }
    });
}

bool LeaderboardManager::CheckInternetConnection(Engine& engine) {
    const Reachability r = engine.module<Services>().network().reachability();
    // Any other value counts as offline.
    if (r == Reachability::CarrierData || r == Reachability::LocalArea) return true;
    engine.log().write("No internet connection !");
    return false;
}

void LeaderboardManager::AuthenticateToSocialPlatform(Engine& engine) {
    if (CheckInternetConnection(engine)) {
        CallAuthenticate(engine);
        return;
    }
    // Only the first object found is used, and the loop does nothing if there is none.
    for (SceneObject* o : engine.scene().findByName("SocialPluginController")) {
        if (auto* view = o->getComponent<LeaderboardView>()) view->NoInternetConnection();
        return;
    }
}

void LeaderboardManager::ReportScore(Engine& engine, std::int64_t score, const std::string& leaderboardID) {
    GameServicesClient& games = client(engine);
    // A score reported while signed out is lost; it is not queued for later.
    if (!games.isSignedIn()) return;
    Engine* eng = &engine;
    games.reportScore(score, leaderboardID, [eng, score](bool success) { logScoreReport(eng->log(), success, score); });
}

void LeaderboardManager::ShowLeaderboards(Engine& engine, const std::string& leaderBoardID) {
    if (client(engine).isSignedIn()) client(engine).showLeaderboard(leaderBoardID);
    else AuthenticateToSocialPlatform(engine);
}

void LeaderboardManager::ShowLeaderboards(Engine& engine) {
    if (client(engine).isSignedIn()) client(engine).showLeaderboards();
    else AuthenticateToSocialPlatform(engine);
}

void LeaderboardManager::ShowAchievement(Engine& engine) {
    if (client(engine).isSignedIn()) client(engine).showAchievements();
    else AuthenticateToSocialPlatform(engine);
}

void LeaderboardManager::CheckAchievementUnlock(Engine& engine) { LeaderboardView::checkAchievementUnlock(engine); }

} // namespace tw
