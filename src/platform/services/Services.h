#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/EngineModule.h"
#include "platform/replay/ReplayFile.h"

namespace tw {

class Log;

// The game-services provider: sign-in, one leaderboard, achievements, the provider's own screens.
// Every call comes from the main loop (a behaviour's callback or a button's operation). A callback passed
// in never runs inside the call: it is queued with Services::post and runs on the main loop in the timers
// phase of a later frame, unless the scene was reloaded meanwhile.
class GameServicesClient {
public:
    virtual ~GameServicesClient() = default;
    // Once before the first sign-in (the controller's start, a guarded sign-in): readies the client.
    virtual void activate() = 0;
    // With activate(): whether the client writes its own diagnostics. No answer.
    virtual void setDebugLog(bool on) = 0;
    // Signs the local player in. `done` runs in a later frame with the outcome; isSignedIn() is true
    // from then on even if the scene that asked was reloaded meanwhile.
    virtual void authenticate(std::function<void(bool success)> done) = 0;
    // Answered at once from the client's state, any time on the main loop.
    virtual bool isSignedIn() const = 0;
    // The signed-in player's name, identifier and age flag: read at once, after a successful sign-in.
    virtual std::string userName() const = 0;
    virtual std::string userId() const = 0;
    virtual bool underage() const = 0;
    // When a run sets a new record. `done` runs in a later frame (false when signed out or refused).
    virtual void reportScore(std::int64_t score, const std::string& leaderboard,
                             std::function<void(bool success)> done) = 0;
    // Every physics step while signed in, repeated for unlocked achievements: must be cheap. No answer.
    virtual void reportProgress(const std::string& achievement, double progress) = 0;
    // From a button press while signed in: the provider's own screen opens over the game (the overlay),
    // drawn in the render phase until the player closes it. No answer.
    virtual void showLeaderboard(const std::string& leaderboard) = 0;
    virtual void showLeaderboards() = 0;
    virtual void showAchievements() = 0;
    // From the menu's sign-out button; isSignedIn() is false at once. No answer.
    virtual void signOut() = 0;
};

enum class ShowResult { Failed, Skipped, Finished };

// The rewarded-video advertising provider. Every call comes from the main loop.
class AdService {
public:
    virtual ~AdService() = default;
    // Answered at once: whether this platform shows adverts at all.
    virtual bool isSupported() const = 0;
    virtual bool isInitialized() const = 0;
    // Once at the controller's start; a repeat changes nothing. No answer: readiness follows later.
    virtual void initialize(const std::string& gameId, bool testMode) = 0;
    // Polled by behaviours (every frame while the reward button waits); answered at once.
    virtual bool isReady(const std::string& placement) const = 0;
    // From a button press. The video plays over the game (the overlay, on real time); `result` runs once
    // in the timers phase of a later frame: Finished, Skipped, or Failed (not ready, or the video failed).
    virtual void show(const std::string& placement, std::function<void(ShowResult)> result) = 0;
};

enum class Reachability { NotReachable, CarrierData, LocalArea };

class NetworkReachability {
public:
    virtual ~NetworkReachability() = default;
    // Before a request that needs the network (a button's press); answered at once on the main loop.
    virtual Reachability reachability() const = 0;
};

// A bridge to the phone's Java classes. Objects are opaque handles; on desktop the calls are recorded.
struct JavaObject {
    std::int64_t id = 0;
    explicit operator bool() const { return id != 0; }
};
struct JavaValue {
    enum class Kind { Text, Object } kind = Kind::Text;
    std::string text;
    JavaObject object;
};
// Every call comes from the main loop (the share button's press) and answers at once; what the system
// does with a started activity happens outside the game and reports nothing back.
class JavaBridge {
public:
    virtual ~JavaBridge() = default;
    // A new object of the class; throws when the class is unknown.
    virtual JavaObject newObject(const std::string& className) = 0;
    // The value of a class's static text field; throws when unknown.
    virtual std::string staticText(const std::string& className, const std::string& field) = 0;
    // A static method's result (an empty handle for none).
    virtual JavaObject callStatic(const std::string& className, const std::string& method,
                                  const std::vector<JavaValue>& args) = 0;
    // A method of an object got from this bridge; throws for a handle it never gave.
    virtual void call(JavaObject target, const std::string& method, const std::vector<JavaValue>& args) = 0;
    // The running activity, for starting intents.
    virtual JavaObject currentActivity() = 0;
};

// Opens an address with the system's handler (http, https and the store's own scheme only).
class AddressOpener {
public:
    virtual ~AddressOpener() = default;
    // From a button press on the main loop. Returns at once; the system's handler opens the address
    // outside the game and nothing comes back. A refused address is one "services: refused ..." line.
    virtual void open(const std::string& address) = 0;
};

// The outside services the game talks to; the app installs the local providers.
class Services : public EngineModule {
public:
    ~Services() override;

    // Each throws std::logic_error when its provider was never installed.
    GameServicesClient& gameServices() const { return provided(gameServices_, "game-services"); }
    AdService& ads() const { return provided(ads_, "ad"); }
    NetworkReachability& network() const { return provided(network_, "network"); }
    JavaBridge& java() const { return provided(java_, "Java bridge"); }
    AddressOpener& addresses() const { return provided(addresses_, "address"); }

    void setGameServices(std::unique_ptr<GameServicesClient> p) { gameServices_ = std::move(p); }
    void setAds(std::unique_ptr<AdService> p) { ads_ = std::move(p); }
    void setNetwork(std::unique_ptr<NetworkReachability> p) { network_ = std::move(p); }
    void setJava(std::unique_ptr<JavaBridge> p) { java_ = std::move(p); }
    void setAddresses(std::unique_ptr<AddressOpener> p) { addresses_ = std::move(p); }

    // Queues a callback for the timers phase of the next frame (never runs inside the call that queued it).
    // A callback queued before the scene is cleared for a reload is dropped: its behaviour is gone.
    // A callback that throws is logged as one "error: services: ..." line; the others still run.
    void post(std::function<void()> callback);
    // The same, but `providerPart` (the provider's own bookkeeping) runs even after a reload, just before
    // `callback` would.
    void post(std::function<void()> providerPart, std::function<void()> callback);
    // The scene generation now: a provider answering from another thread passes the one of the request,
    // so an answer to a request of a scene since reloaded drops its callback.
    std::uint64_t generation() const { return generation_.load(); }
    // post() from any thread, for a request made in `generation`.
    void postFrom(std::uint64_t generation, std::function<void()> providerPart, std::function<void()> callback);

    // A provider that posts verified runs asks for them to be recorded (the app then hands its recorder to
    // the OnlineRuns module).
    void setWantsRuns(bool on) { wantsRuns_ = on; }
    bool wantsRuns() const { return wantsRuns_; }
    // Runs `hook` in every timers phase after the callbacks (a provider that sends on its own schedule).
    void addFrameHook(std::function<void()> hook) { hooks_.push_back(std::move(hook)); }
    void beginFrame() override;
    void timersPhase() override;
    void onSceneCleared() override { ++generation_; }
    // Callbacks queued and not yet run.
    std::size_t pending() const {
        std::lock_guard lock(queueMutex_);
        return queue_.size() + ready_.size();
    }
    // Where failing callbacks are reported (stderr until set).
    void setLog(Log* log) { log_ = log; }
    // Every call the game made to the providers, as "NAME ARGS" lines (the script's `service calls`).
    // Only the newest kCallCapacity lines are kept: the controller repeats its reports every physics step.
    void record(std::string line);
    // The same line from its pieces, written into a kept line's room (the repeated reports allocate nothing).
    void record(std::initializer_list<std::string_view> pieces);
    // The lines recorded since the previous takeCalls().
    std::vector<std::string> takeCalls();
    static constexpr std::size_t kCallCapacity = 10000;

private:
    template <class P>
    static P& provided(const std::unique_ptr<P>& p, const char* what) {
        if (!p) throw std::logic_error(std::string("services: no ") + what + " provider installed");
        return *p;
    }
    std::unique_ptr<GameServicesClient> gameServices_;
    std::unique_ptr<AdService> ads_;
    std::unique_ptr<NetworkReachability> network_;
    std::unique_ptr<JavaBridge> java_;
    std::unique_ptr<AddressOpener> addresses_;
    struct Queued {
        std::uint64_t generation = 0;
        std::function<void()> providerPart;
        std::function<void()> callback;
    };
    void runGuarded(const std::function<void()>& f);
    mutable std::mutex queueMutex_; // queue_ is filled from providers' threads too
    std::vector<Queued> queue_;
    std::vector<Queued> ready_; // queued before this frame began: run in its timers phase
    std::atomic<std::uint64_t> generation_{0};
    std::vector<std::function<void()>> hooks_;
    bool wantsRuns_ = false;
    Log* log_ = nullptr;
    // The newest lines, a ring once full: calls_[oldest_] is the oldest.
    std::string& nextCallSlot();
    std::vector<std::string> calls_;
    std::size_t oldest_ = 0;
    std::size_t callsRead_ = 0;
};

} // namespace tw
