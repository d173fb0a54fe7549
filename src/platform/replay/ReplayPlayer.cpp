/*
 * Drives the engine from a recording instead of live input. run() walks the stored frames, points
 * current_ at each one and calls Engine::frame; during that call axis() and button() answer from
 * current_, and beginFrame() hands the pointer events to the router. Values are found by the
 * position of the name in the replay's name lists. Before a run, and after one that reaches its
 * end, current_ is null and the answers are 0 and false.
 */
#include "platform/replay/ReplayPlayer.h"

#include "platform/core/Engine.h"
#include "platform/ui/PointerRouter.h"

namespace tw {

ReplayPlayer::ReplayPlayer(Engine& engine, Replay replay) : engine_(engine), replay_(std::move(replay)) {}

// The engine's modules die together, the input among them: nothing to unhook.
ReplayPlayer::~ReplayPlayer() = default;

ReplayPlayer& ReplayPlayer::install(Engine& engine, Replay replay) {
    auto& player = engine.addModule(std::make_unique<ReplayPlayer>(engine, std::move(replay)));
    if (auto* input = engine.findModule<Input>()) input->addSource(&player);
    return player;
}

float ReplayPlayer::axis(std::string_view name) const {
    if (!current_) return 0;
    for (std::size_t i = 0; i < replay_.axisNames.size(); ++i)
        if (replay_.axisNames[i] == name) return current_->axes[i];
    return 0;
}

bool ReplayPlayer::button(std::string_view name) const {
    if (!current_) return false;
    for (std::size_t i = 0; i < replay_.buttonNames.size(); ++i)
        if (replay_.buttonNames[i] == name) return current_->buttons[i];
    return false;
}

void ReplayPlayer::beginFrame() {
    if (!current_ || !pointerDue_) return;
    // Cleared before the router is looked up, so one recorded frame's events are handed over at
    // most once.
    pointerDue_ = false;
    PointerRouter* router = engine_.findModule<PointerRouter>();
    if (!router) return;
    for (const auto& p : current_->pointer) {
        switch (p.kind) {
        case ReplayPointer::Kind::Down: router->pointerDown(p.position, p.pointer); break;
        case ReplayPointer::Kind::Move: router->pointerMove(p.position, p.pointer); break;
        case ReplayPointer::Kind::Up: router->pointerUp(p.position, p.pointer); break;
        }
    }
}

std::int64_t ReplayPlayer::run(const std::atomic<bool>* stop, const std::function<void(std::int64_t)>& afterFrame) {
    std::int64_t done = 0;
    for (const auto& f : replay_.frames) {
        current_ = &f;
        // repeat counts the further copies of a frame: repeat = 2 runs the engine three times with
        // the same seconds.
        for (std::int64_t i = 0; i <= f.repeat; ++i) {
            if (engine_.quitRequested() || (stop && stop->load())) return done;
            // The recorder counts only frames without pointer events into repeat, so the events
            // belong to the first pass; sending them again would double a press.
            pointerDue_ = i == 0;
            engine_.frame(f.seconds);
            ++done;
            if (afterFrame) afterFrame(done);
        }
    }
    current_ = nullptr;
    return done;
}

} // namespace tw
