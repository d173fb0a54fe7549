#pragma once
#include <string>

namespace tw {

class Engine;
class Settings;

// Installs the Services module with this build's local providers (the game services of a live server
// instead when the settings have "online": {"url": ...}), and the LocalOutcomes and
// ServiceOverlay modules they share. Uses the ProgressStore's file when that module is installed (else
// keeps the leaderboard in memory). Headless nothing leaves the process: the clipboard and the address
// handler are only recorded. Throws DataError naming the settings file and the missing or bad key.
void installLocalServices(Engine& engine, const Settings& settings, bool headless);

// Where the online provider keeps the token of the server at `url` by default: beside the progress file at
// `storePath`, one file per server.
std::string onlineTokenPath(const std::string& storePath, const std::string& url);

} // namespace tw
