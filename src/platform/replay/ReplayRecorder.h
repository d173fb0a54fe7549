#pragma once
#include <string>

#include "platform/core/EngineModule.h"
#include "platform/replay/ReplayFile.h"

namespace tw {

class Engine;
class OutputFile;

// Records every frame the engine runs: its real seconds, the value of each declared axis and button, and
// the pointer events queued for it. Installed as the last module, so it sees what the input modules read
// at the start of the frame. The seed and platform are the engine's.
class ReplayRecorder : public EngineModule {
public:
    ReplayRecorder(Engine& engine, std::uint64_t sceneDigest);
    static ReplayRecorder& install(Engine& engine, std::uint64_t sceneDigest);

    void beginFrame() override;
    const Replay& replay() const { return replay_; }
    // The digest of the scene the replay is recorded on, when it is known only after the recording began.
    void setSceneDigest(std::uint64_t digest) { replay_.sceneDigest = digest; }
    // The store values the recorded run begins from (the replay's start lines).
    void setStart(std::vector<ReplayStartValue> start) { replay_.start = std::move(start); }
    // Starts the recording again from the next frame: a new run with its seed, start values and ticket.
    void restart(std::uint32_t seed, std::vector<ReplayStartValue> start, std::string ticket, std::string player);
    // Writes the replay to `file` and puts it in place; throws OutputError naming the path when it cannot.
    void save(OutputFile& file) const;

private:
    Engine& engine_;
    Replay replay_;
};

} // namespace tw
