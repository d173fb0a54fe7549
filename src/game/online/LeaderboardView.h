#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Describe.h"

namespace tw {

class Engine;

// The click operations of the leaderboard and achievement buttons. On "SocialPluginController" it also
// shows the no-internet notice (the CanvasManager beside it).
class LeaderboardView : public Behaviour {
public:
    // The leaderboard OnShowLeaderboardScore opens: the record leaderboard of the engine's identifiers.
    static const std::string& leaderBoardID(const Engine& engine);

    static void describe(Describe<LeaderboardView>& d);

    void OnShowLeaderboardScore();
    void OnShowLeaderboard();
    void OnShowAchievement();
    // Fades the notice canvas of this object in and out.
    void NoInternetConnection();

    // The record achievements from the stored "Record": each threshold only when the one before passed.
    static void checkAchievementUnlock(Engine& engine);
};

} // namespace tw
