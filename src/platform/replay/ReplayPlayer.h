#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/core/EngineModule.h"
#include "platform/input/Input.h"
#include "platform/replay/ReplayFile.h"

namespace tw {

class Engine;

// Plays a replay back: runs its frames with their recorded seconds, answers the input with the recorded
// axis and button values, and queues the recorded pointer events at the start of each frame.
class ReplayPlayer : public EngineModule, public InputSource {
public:
    ReplayPlayer(Engine& engine, Replay replay);
    ~ReplayPlayer() override;
    // Adds the player to the engine's modules and as a source of its input; both live as long as the engine.
    static ReplayPlayer& install(Engine& engine, Replay replay);

    // Runs every frame of the replay (fewer when the game asks to quit or `stop` turns true), calling
    // `afterFrame` with each frame's number (from 1). Returns the frames run.
    std::int64_t run(const std::atomic<bool>* stop = nullptr, const std::function<void(std::int64_t)>& afterFrame = {});

    float axis(std::string_view name) const override;
    bool button(std::string_view name) const override;
    void beginFrame() override;

private:
    Engine& engine_;
    Replay replay_;
    const ReplayFrame* current_ = nullptr;
    bool pointerDue_ = false;
};

} // namespace tw
