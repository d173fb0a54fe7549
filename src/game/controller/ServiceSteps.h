#pragma once
#include <cstdint>

namespace tw {

class Engine;
class Log;
class GameServicesClient;

// Steps with the outside services that the controller shares with the menus and the leaderboard code.

// "Authentication successful", then the user's name, identifier and underage flag on one three-line entry.
void logSignedIn(Log& log, const GameServicesClient& client);
// "Reported score successfully" or "Failed to report score", then "New Score:" and the score.
void logScoreReport(Log& log, bool success, std::int64_t score);

// The advertising start of the controller and of every pause menu: initialise the service with the game's
// ad identifier ("ads.gameId" of the settings) and test mode off, or log "Not Supported".
void initializeAdvertising(Engine& engine);

// The one placement the game shows.
inline constexpr const char* kRewardedVideo = "rewardedVideo";

} // namespace tw
