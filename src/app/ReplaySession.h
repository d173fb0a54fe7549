#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Errors.h"
#include "platform/replay/ReplayFile.h"

namespace CLI {
class App;
}

namespace tw {

class Engine;
struct GameSetup;
class ReplayRecorder;
class ReplayPlayer;
class OutputFile;
class Services;

// --record, --replay, --state-hash and --autopilot: what they ask for and the steps they add to a launch.
struct ReplayOptions {
    std::string recordPath;
    std::string replayPath;
    bool stateHash = false;
    bool autopilot = false;
    int autopilotLandscape = 0;  // --autopilot-scene N; 0 takes the four in turn
    std::string tracePath;       // --trace FILE: the state hash after every frame of a replay
    std::int64_t traceState = 0; // --trace-state N: and the state's text after frame N
};

// Adds the four options to the command line.
void addReplayOptions(CLI::App& app, ReplayOptions& options);

class ProgressStore;
// A replay's run begins from the store values it was recorded from (desktop and page alike): those a
// recording takes at its start, and how a player puts them back.
std::vector<ReplayStartValue> startValues(const ProgressStore& store);
void applyStartValues(ProgressStore& store, const std::vector<ReplayStartValue>& start);

// One launch's replay work, in the order the launch calls it.
class ReplaySession {
public:
    explicit ReplaySession(ReplayOptions options);
    ~ReplaySession();

    // Before the engine exists: a replay to play is read (DataError when malformed) and gives the game
    // the seed and platform it was recorded with.
    void configure(GameSetup& setup);
    // After the scene is loaded: checks a replay's scene digest (SceneMismatch), installs the recorder, the
    // player or the autopilot. The recorder also runs, in memory, when the services provider posts verified
    // runs (Services::wantsRuns): OnlineRuns then restarts it at each run.
    void attach(Engine& engine, const std::string& scenePath);
    // True when the replay drives the frames instead of the script or --frames.
    bool drivesFrames() const { return !options_.replayPath.empty(); }
    // Runs the replay's frames; stops early once `stop` turns true.
    std::int64_t play(const std::atomic<bool>* stop = nullptr);
    // At the end: writes the recording (OutputError when it cannot), prints "state-hash = HEX" to `out`.
    void finish(Engine& engine, std::ostream& out);

private:
    ReplayOptions options_;
    std::optional<Replay> replay_;
    std::uint64_t digest_ = 0;
    ReplayRecorder* recorder_ = nullptr;
    ReplayPlayer* player_ = nullptr;
    std::unique_ptr<OutputFile> recordFile_; // made before the first frame, so a bad path stops the launch
    std::unique_ptr<OutputFile> traceFile_;  // the same
    Engine* engine_ = nullptr;
};

// When the services provider posts verified runs (an OnlineRuns module is in): it restarts `recorder` at
// each run, from the store values of the moment (desktop and page alike).
void attachOnlineRuns(Engine& engine, ReplayRecorder& recorder);

// The hash --state-hash prints: the live scene and the game's store keys.
std::uint64_t gameStateHash(Engine& engine);
// The trace --trace writes: "frame N HASH" after each frame, and after frame `stateAt` the state's text
// (stateText) between "state N" and "end state". Two builds' traces of one replay show the first frame
// and value where they part.
std::function<void(std::int64_t)> traceTo(Engine& engine, std::ostream& out, std::int64_t stateAt);

// A replay recorded on another scene: the launch stops with exit code 2.
class SceneMismatch : public InputError {
public:
    using InputError::InputError;
};

} // namespace tw
