#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/ServiceTables.h"
#include "platform/services/Services.h"
#include "platform/services/SignedInClient.h"

namespace tw {

class Database;
class ProgressStore;
class Log;
class LocalOutcomes;
class ServiceOverlay;

// A leaderboard or achievement of the game: its settings name ("achievement_score_500_points") and the
// identifier the game sends.
struct ServiceEntry {
    std::string key;
    std::string id;
};

// What a screen calls an entry: its settings name without `prefix`, spaces for underscores, the first
// letter capital ("Score 500 points"); the identifier itself when no entry has it.
std::string serviceTitle(const std::vector<ServiceEntry>& entries, const std::string& id, const char* prefix);

// The game-services provider of this build: signs in the local player (the configured name, else the
// system's user), keeps each leaderboard's best and each achievement's progress in tables of its own in
// the progress file, and shows its screens on the ServiceOverlay. Whether a sign-in or a score report
// succeeds is the LocalOutcomes' say. Callbacks are queued on Services and run in a later frame.
class LocalGameServices : public SignedInClient {
public:
    // `db` is the progress file's connection; null keeps everything in memory.
    LocalGameServices(Services& services, const LocalOutcomes& outcomes, ServiceOverlay& overlay, Log& log,
                      Database* db, std::vector<ServiceEntry> entries);
    ~LocalGameServices() override;

    void activate() override;
    void setDebugLog(bool on) override;
    void authenticate(std::function<void(bool success)> done) override;
    void reportScore(std::int64_t score, const std::string& leaderboard,
                     std::function<void(bool success)> done) override;
    void reportProgress(const std::string& achievement, double progress) override;
    void showLeaderboard(const std::string& leaderboard) override;
    void showLeaderboards() override;
    void showAchievements() override;

    // Bests and achievements go to the file with the store's commits (its interval, its transaction) instead
    // of one transaction of their own at each report. Unsaved ones live for the session as a failed write's.
    void writeWithCommitsOf(ProgressStore& store);

    bool active() const { return active_; }
    // The signed-in player's best on a leaderboard; empty when none was reported.
    std::optional<std::int64_t> best(const std::string& leaderboard) const;
    bool unlocked(const std::string& achievement) const;

    // The local player's name and a stable identifier made from it.
    static std::string systemUserName();
    static std::string playerIdFor(const std::string& name);

private:
    void signInNow();
    std::string title(const std::string& id, const char* prefix) const;
    void databaseFault(const char* what, const std::exception& e);
    std::string lastFault_; // the last database fault logged, until a write works again

    const LocalOutcomes& outcomes_;
    ServiceOverlay& overlay_;
    std::unique_ptr<Database> ownDb_;
    ServiceTables tables_;
    std::vector<ServiceEntry> entries_;
    bool active_ = false;
    std::map<std::string, std::int64_t> bests_;
    std::map<std::string, double, std::less<>> progress_;
    // Writes waiting for the store's next commit (writeWithCommitsOf): by player and leaderboard or achievement.
    struct Unsaved {
        std::map<std::pair<std::string, std::string>, std::int64_t> bests;
        std::map<std::pair<std::string, std::string>, double> progress;
        bool empty() const { return bests.empty() && progress.empty(); }
    };
    std::shared_ptr<Unsaved> unsaved_; // null: each report writes at once
    void saveBest(const std::string& leaderboard, std::int64_t score);
    void saveProgress(const std::string& achievement, double progress);
    void writeUnsaved();
};

} // namespace tw
