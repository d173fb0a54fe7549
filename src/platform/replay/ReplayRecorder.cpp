/*
 * Turns what the engine's input delivers in each frame into a compact Replay. The axis and button
 * names are fixed at construction, and beginFrame() stores values in that same order, which is how
 * playback matches them by index. Equal frames in a row collapse into a count, and save() writes
 * out whatever has been gathered so far.
 */
#include "platform/replay/ReplayRecorder.h"

#include "platform/core/Engine.h"
#include "platform/core/OutputFile.h"
#include "platform/input/Input.h"
#include "platform/ui/PointerRouter.h"

namespace tw {

ReplayRecorder::ReplayRecorder(Engine& engine, std::uint64_t sceneDigest) : engine_(engine) {
    replay_.seed = engine.seed();
    replay_.platform = engine.platform();
    replay_.sceneDigest = sceneDigest;
    if (const Input* input = engine.findModule<Input>()) {
        replay_.axisNames = input->axisNames();
        replay_.buttonNames = input->buttonNames();
    }
}

ReplayRecorder& ReplayRecorder::install(Engine& engine, std::uint64_t sceneDigest) {
    return engine.addModule(std::make_unique<ReplayRecorder>(engine, sceneDigest));
}

// Keeps the axis and button names, the platform and the scene digest; only what differs between
// runs is replaced.
void ReplayRecorder::restart(std::uint32_t seed, std::vector<ReplayStartValue> start, std::string ticket,
                             std::string player) {
    replay_.frames.clear();
    replay_.seed = seed;
    replay_.start = std::move(start);
    replay_.ticket = std::move(ticket);
    replay_.player = std::move(player);
}

void ReplayRecorder::beginFrame() {
    ReplayFrame f;
    f.seconds = engine_.time().realDeltaTime();
    if (const Input* input = engine_.findModule<Input>()) {
        for (const auto& n : replay_.axisNames) f.axes.push_back(input->axis(n));
        for (const auto& n : replay_.buttonNames) f.buttons.push_back(input->button(n));
    } else {
        // Without an input the lists still get one entry per name, so an index into the names
        // stays valid for the values.
        f.axes.assign(replay_.axisNames.size(), 0.0f);
        f.buttons.assign(replay_.buttonNames.size(), false);
    }
    if (const PointerRouter* router = engine_.findModule<PointerRouter>()) {
        // The queue is only read here; the events stay in it for the router.
        for (const auto& e : router->queued()) {
            const auto kind = e.kind == PointerRouter::Kind::Down   ? ReplayPointer::Kind::Down
                              : e.kind == PointerRouter::Kind::Move ? ReplayPointer::Kind::Move
                                                                    : ReplayPointer::Kind::Up;
            f.pointer.push_back({kind, e.pos, e.pointer});
        }
    }
    // A frame like the one before, with no pointer events, only counts.
    if (!replay_.frames.empty() && f.pointer.empty() && replay_.frames.back().sameInput(f)) {
        // Three equal frames in a row end as one entry with repeat 2. That entry may itself hold
        // pointer events, but the frames counted onto it had none.
        ++replay_.frames.back().repeat;
        return;
    }
    replay_.frames.push_back(std::move(f));
}

void ReplayRecorder::save(OutputFile& file) const {
    file.write(writeReplay(replay_));
    file.commit();
}

} // namespace tw
