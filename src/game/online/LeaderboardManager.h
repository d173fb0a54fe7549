#pragma once
#include <cstdint>
#include <string>

namespace tw {

class Engine;

// Class-level service steps: the guarded sign-in, score reports and the provider's screens. No state of
// its own; every operation takes the engine it acts in.
class LeaderboardManager {
public:
    // The first run on a device only sets "HasPlayed"; later runs sign in when the network is there or an
    // earlier guarded sign-in succeeded.
    static void CallAuthenticate(Engine& engine);
    // True on carrier data or a local network; otherwise logs "No internet connection !".
    static bool CheckInternetConnection(Engine& engine);
    // Signs in when online, else shows and fades the notice on "SocialPluginController".
    static void AuthenticateToSocialPlatform(Engine& engine);
    // Dropped without a line while signed out; the answer logs the result and "New Score:" with the score.
    static void ReportScore(Engine& engine, std::int64_t score, const std::string& leaderboardID);
    // Each shows the provider's screen when signed in, else runs the guarded sign-in.
    static void ShowLeaderboards(Engine& engine, const std::string& leaderBoardID);
    static void ShowLeaderboards(Engine& engine);
    static void ShowAchievement(Engine& engine);
    // Forwards to LeaderboardView::checkAchievementUnlock.
    static void CheckAchievementUnlock(Engine& engine);
};

} // namespace tw
