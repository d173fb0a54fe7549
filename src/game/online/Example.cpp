/*
 * Starts a sign-in, then posts a score from a routine; the wait leaves the sign-in time to answer,
 * as ReportScore drops scores while signed out.
 */
#include "game/online/Example.h"

#include "game/online/LeaderboardManager.h"
#include "game/online/LeaderboardView.h"

namespace tw {

void Example::start() {
    LeaderboardManager::AuthenticateToSocialPlatform(engine());
    startRoutine(reportLater());
}

Routine Example::reportLater() {
    co_await wait(5);
    LeaderboardManager::ReportScore(engine(), 200, LeaderboardView::leaderBoardID(engine()));
}

} // namespace tw
