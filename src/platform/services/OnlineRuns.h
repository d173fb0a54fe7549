#pragma once
// The online provider's runs: a run is the unit the server trusts. At a run's start (a scene load) the
// game takes the run ticket it asked for (a server nonce and the seed the run must be played with), the
// engine starts afresh from that seed and the recorder from the store values of the moment; at its end
// (the next scene load, or the game closing) the run's replay alone goes to the server with the score it
// reached. A run to send is first written to the outbox in the progress file, and leaves it only once the
// server kept or refused it; what is left is sent again at the next launch.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/EngineModule.h"
#include "platform/replay/ReplayFile.h"
#include "platform/services/RunOutbox.h"

namespace tw {

class Engine;
class OnlineGameServices;
class ProgressStore;
class ReplayRecorder;

struct RunTicket {
    std::string id;
    std::uint32_t seed = 0;
    std::string player;
};

class OnlineRuns : public EngineModule {
public:
    struct Config {
        std::string url;
        std::string leaderboard;
        // How long a scene load waits for a ticket already asked for (the launch's first, a slow network).
        std::chrono::milliseconds ticketWait{1000};
        // How long closing the game waits for the last run's post.
        std::chrono::milliseconds closingWait{3000};
        std::chrono::milliseconds retryAfter{30000}; // between two tries of a run the server did not take
        // How often the run under way is written to the outbox as it stands, so that a game killed in
        // the middle of it sends it at the next launch as a run that ended there (never more than half a
        // percent of the loop's time; only its first kMaxKeptBytes of replay).
        std::chrono::milliseconds keepEvery{5000};
    };
    OnlineRuns(Engine& engine, OnlineGameServices& provider, Database* db, Config config);
    ~OnlineRuns() override;

    // From the app once its recorder runs: the store values a run starts from (the value of `scoreKey`
    // at a run's end is the score it claims), and the first run's start.
    // `runBegun` tells whether the player has begun playing since the scene loaded (left the menu): a run
    // that has not begun is started again on a ticket that comes late.
    void attach(ReplayRecorder& recorder, std::function<std::vector<ReplayStartValue>()> startValues,
                std::string scoreKey, std::function<bool()> runBegun = {});

    void onSceneCleared() override;
    void onSceneLoaded() override;
    void timersPhase() override;
    void onShutdown() override { close(); }

    // The run being played, when it has a ticket.
    const std::optional<RunTicket>& current() const { return current_; }
    // Runs ended, written to the outbox and not yet kept or refused (the one under way is not counted).
    std::size_t waiting() const;
    // The game closes: the run under way ends and is sent, waiting up to closingWait for the answer.
    void close();
    // What the player is told about the runs (a run that is not online, one the server refused) shows on
    // the ServiceOverlay's notice line for kNoticeSeconds.
    static constexpr double kNoticeSeconds = 10;
    static constexpr std::size_t kMaxKeptBytes = 256 * 1024;
    static constexpr const char* kOfflineRun = "Offline run: this score stays on this device";
    // The game may be closed without a word (a page's tab): the run under way, as far as it went, goes to the
    // outbox, to be sent at the next launch if this one ends before the run does. The run goes on.
    void keepForLater();
    // A ticket has been asked for and not yet answered.
    bool askingTicket() const {
        std::lock_guard lock(shared_->mutex);
        return shared_->asking;
    }

private:
    void startRun();
    void endRun(bool closing);
    // The current run as the outbox keeps it, when it has a ticket and something to show; `tellWhy`: the
    // player hears why one cannot be sent.
    std::optional<OutboxRun> runSoFar(bool tellWhy = true);
    void keepRunSoFar(std::chrono::steady_clock::time_point now);
    void askTicket();
    std::optional<RunTicket> takeTicket();
    void send(const OutboxRun& run);
    void askOutcome(const std::string& run);
    bool underWay(const std::string& run);
    // What the worker's answers decided: runs posted (their outcome asked later) or settled (out of the outbox).
    void takeAnswers();
    // A run without a ticket: started again when its ticket comes before the player began, else told.
    void watchOfflineRun();
    void tell(std::string line);

    Engine& engine_;
    OnlineGameServices& provider_;
    Config config_;
    RunOutbox outbox_;
    ReplayRecorder* recorder_ = nullptr;
    std::function<std::vector<ReplayStartValue>()> startValues_;
    std::string scoreKey_;
    std::function<bool()> runBegun_;
    bool offlineTold_ = false;
    std::optional<RunTicket> current_;
    std::vector<ReplayStartValue> start_; // the current run's
    bool closed_ = false;

    // Shared with the worker's thread (its jobs hold it, so it outlives this module if need be).
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<RunTicket> ticket; // in hand for the next run
        bool asking = false;
        std::vector<std::string> underWay; // runs whose post or outcome is being asked
        struct Settled {
            std::string run;
            std::string line;   // for the log
            std::string reason; // why the server refused it; empty when it was kept
        };
        std::vector<Settled> settled;    // off the outbox
        std::vector<std::string> posted; // answered 202
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    bool signedIn_ = false;
    std::chrono::steady_clock::time_point nextCheck_{};
    std::chrono::steady_clock::time_point nextRetry_{};
    std::chrono::steady_clock::time_point nextKeep_{};
    bool keptAll_ = false; // the run under way outgrew kMaxKeptBytes
};

} // namespace tw
