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
#include "platform/services/TokenFile.h"
#include "platform/ui/ServiceOverlay.h"

namespace tw {

class Log;
class ServiceOverlay;

// The game-services provider of a live server (tumbleway-server, docs/server.md): signs the player in
// (a new player on the first sign-in, the kept token afterwards), posts new records with the session's
// replay, reports achievements, and shows the server's lists on the ServiceOverlay. Requests run on
// the OnlineWorker's thread; every answer comes back through Services::postFrom and runs on the main
// loop in a later frame, like the local provider's. A score report while one for the same board is
// under way waits for it and goes out as the highest score asked for meanwhile.
class OnlineGameServices : public GameServicesClient {
public:
    struct Config {
        std::string url;
        std::string tokenPath; // empty: keep the token in memory only
        OnlineWorker::Timeouts timeouts;
        // Real seconds between two score posts to one board: each carries the session's replay, which
        // the server plays through. A record reported meanwhile waits and goes as the highest.
        double scoreIntervalSeconds = 3;
    };
    OnlineGameServices(Services& services, const LocalOutcomes& outcomes, ServiceOverlay& overlay, Log& log,
                       std::vector<ServiceEntry> entries, Config config);
    ~OnlineGameServices() override;

    void activate() override;
    void setDebugLog(bool on) override;
    void authenticate(std::function<void(bool success)> done) override;
    bool isSignedIn() const override { return signedIn_; }
    std::string userName() const override { return signedIn_ ? name_ : std::string(); }
    std::string userId() const override { return signedIn_ ? id_ : std::string(); }
    bool underage() const override { return false; }
    void reportScore(std::int64_t score, const std::string& leaderboard,
                     std::function<void(bool success)> done) override;
    void reportProgress(const std::string& achievement, double progress) override;
    void showLeaderboard(const std::string& leaderboard) override;
    void showLeaderboards() override;
    void showAchievements() override;
    void signOut() override;

    // Requests queued or under way (tests wait for them).
    std::size_t busy() const { return worker_.busy(); }
    // The name sent at sign-up: the configured one, else the system's user, cut to what the server takes.
    static std::string displayName(const std::string& configured);

private:
    struct Waiting {
        std::uint64_t generation;
        std::function<void(bool)> done;
    };
    struct BoardState {
        std::optional<std::int64_t> best; // as the server last told
        bool inFlight = false;
        std::optional<std::int64_t> queued;
        std::vector<Waiting> waiting;
        std::chrono::steady_clock::time_point nextPost{};
    };
    // Each frame: sends a board's waiting score once nothing is under way and its interval has passed.
    void sendDue();
    void sendScore(const std::string& leaderboard, std::int64_t score, std::vector<Waiting> waiting);
    void answer(std::vector<Waiting> waiting, bool ok);
    bool screenAllowed(const std::string& call, const char* screen);
    // Shows `screen` if the overlay still shows the loading screen of that kind and title.
    void replaceLoading(ServiceScreen screen);
    void showLoading(ServiceScreen::Kind kind, std::string title);
    std::string title(const std::string& id, const char* prefix) const;

    Services& services_;
    const LocalOutcomes& outcomes_;
    ServiceOverlay& overlay_;
    Log& log_;
    std::vector<ServiceEntry> entries_;
    TokenFile tokenFile_;
    std::chrono::steady_clock::duration scoreInterval_;
    bool active_ = false;
    bool debugLog_ = false;
    bool signedIn_ = false;
    std::string name_;
    std::string id_;
    std::string token_; // never logged
    std::map<std::string, BoardState> boards_;
    std::map<std::string, double, std::less<>> progress_;                                  // as the server last told
    std::map<std::string, double, std::less<>> sending_;                                   // under way
    std::map<std::string, std::chrono::steady_clock::time_point, std::less<>> retryAfter_; // after a failure
    OnlineWorker worker_; // last: its thread stops before the rest goes
};

} // namespace tw
