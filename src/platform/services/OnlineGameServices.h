#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/LocalGameServices.h"
#include "platform/services/OnlineWorker.h"
#include "platform/services/Services.h"
#include "platform/services/SignedInClient.h"
#include "platform/services/TokenFile.h"
#include "platform/ui/ServiceOverlay.h"

namespace tw {

class Log;
class ServiceOverlay;

// The game-services provider of a live server (tumbleway-server, docs/server.md): signs the player in
// (a new player on the first sign-in, the kept token afterwards) and shows the server's lists on the
// ServiceOverlay. Records and achievements are not reported by the game: the server takes them from the
// runs it verified (OnlineRuns posts each run). Requests run on the OnlineWorker's thread; every answer
// comes back through Services::postFrom and runs on the main loop in a later frame, like the local
// provider's.
class OnlineGameServices : public SignedInClient {
public:
    struct Config {
        std::string url;
        std::string tokenPath; // empty: keep the token in memory only
        OnlineWorker::Timeouts timeouts;
    };
    OnlineGameServices(Services& services, const LocalOutcomes& outcomes, ServiceOverlay& overlay, Log& log,
                       std::vector<ServiceEntry> entries, Config config);
    ~OnlineGameServices() override;

    void activate() override;
    void setDebugLog(bool on) override;
    void authenticate(std::function<void(bool success)> done) override;
    void reportScore(std::int64_t score, const std::string& leaderboard,
                     std::function<void(bool success)> done) override;
    void reportProgress(const std::string& achievement, double progress) override;
    void showLeaderboard(const std::string& leaderboard) override;
    void showLeaderboards() override;
    void showAchievements() override;

    // Requests queued or under way (tests wait for them).
    std::size_t busy() const { return worker_.busy(); }
    const std::string& url() const { return url_; }
    // A request job for the runs, on the worker's thread, with the player's token (the kept one before the
    // first sign-in; empty when there is none).
    void runJob(std::function<OnlineJob(OnlineWorker::Session&, const std::string& token)> job);
    // The name sent at sign-up: the configured one, else the system's user, cut to what the server takes.
    static std::string displayName(const std::string& configured);

private:
    // Shows `screen` if the overlay still shows the loading screen of that kind and title.
    void replaceLoading(ServiceScreen screen);
    void showLoading(ServiceScreen::Kind kind, std::string title);
    // What a job that could not finish does: one log line and `onMain`, on the main loop.
    std::function<void(const std::string&)> failedJob(const char* what, std::function<void()> onMain);
    // The same for a screen's job: the screen says the server cannot be reached.
    std::function<void(const std::string&)> failedScreen(ServiceScreen::Kind kind, std::string title);
    std::string title(const std::string& id, const char* prefix) const;

    const LocalOutcomes& outcomes_;
    ServiceOverlay& overlay_;
    std::vector<ServiceEntry> entries_;
    TokenFile tokenFile_;
    std::string url_;
    bool active_ = false;
    bool debugLog_ = false;
    std::string token_;   // never logged
    OnlineWorker worker_; // last: its thread stops before the rest goes
};

} // namespace tw
