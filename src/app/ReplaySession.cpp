/*
 * Carries recording, playback, tracing and state hashing through one launch. configure reads a
 * replay and passes on its seed and platform, attach checks it against the loaded scene and
 * installs either a player or the autopilot and recorder, play runs the frames, and finish saves
 * and prints. The same list of store keys serves the start values, the hash and the trace. The
 * session owns the output files, while the player, recorder and engine are held as plain pointers
 * and must stay alive until the last call.
 */
#include "app/ReplaySession.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "app/BootGame.h"
#include "game/controller/GameCentr.h"
#include "game/controller/StoreKeys.h"
#include "game/player/Autopilot.h"
#include "platform/core/Engine.h"
#include "platform/core/Errors.h"
#include "platform/core/OutputFile.h"
#include "platform/data/SceneLoader.h"
#include "platform/data/WholeFile.h"
#include "platform/input/Input.h"
#include "platform/replay/ReplayPlayer.h"
#include "platform/replay/ReplayRecorder.h"
#include "platform/replay/StateHash.h"
#include "platform/services/OnlineRuns.h"
#include "platform/services/Services.h"
#include "platform/store/ProgressStore.h"

namespace tw {

namespace {

// Decides which store values count as game state. A key missing here is neither recorded at the
// start nor covered by the hash, so a difference in it would go unnoticed.
const std::vector<std::string_view> kStoreKeys = {keys::Record,      keys::gold,      keys::Round,
                                                  keys::Round2,      keys::Rating,    keys::Sharing,
                                                  keys::Score,       keys::HasPlayed, keys::AlreadyAuthenticated,
                                                  keys::RecordLabel, keys::Music,     keys::Pause};

// An output made before the first frame: what cannot be made there is bad input (exit 2), not a failed run.
std::unique_ptr<OutputFile> outputBeforeTheRun(const char* what, const std::string& path, const char* option) {
    try {
        return std::make_unique<OutputFile>(what, path);
    } catch (const OutputError& e) {
        throw DataError(std::string(e.what()) + " (" + option + ")");
    }
}

} // namespace

std::vector<ReplayStartValue> startValues(const ProgressStore& store) {
    std::vector<ReplayStartValue> out;
    for (std::string_view key : kStoreKeys) {
        // A key the store lacks is left out, not recorded as 0. Text and integers keep their type,
        // which applyStartValues uses to pick the setter.
        if (!store.has(key)) continue;
        if (store.isText(key)) out.push_back({std::string(key), store.getString(key)});
        else out.push_back({std::string(key), store.getInt(key)});
    }
    return out;
}

void applyStartValues(ProgressStore& store, const std::vector<ReplayStartValue>& start) {
    for (const auto& v : start) {
        if (const auto* n = std::get_if<std::int32_t>(&v.value)) store.setInt(v.key, *n);
        else store.setString(v.key, std::get<std::string>(v.value));
    }
}

void addReplayOptions(CLI::App& app, ReplayOptions& o) {
    auto* record = app.add_option("--record", o.recordPath, "Record the run as a replay file");
    auto* replay = app.add_option("--replay", o.replayPath, "Play a replay file back (seed and frames from the file)");
    app.add_flag("--state-hash", o.stateHash, "Print one hash of the live scene and the store at the end");
    auto* pilot = app.add_flag("--autopilot", o.autopilot, "Let the game play itself, restarting after each loss");
    // The range applies to a value given on the command line; the default 0 stays outside it and
    // means all four in turn.
    app.add_option("--autopilot-scene", o.autopilotLandscape,
                   "Landscape the autopilot plays (1-4; default all in turn)")
        ->check(CLI::Range(1, 4));
    auto* trace =
        app.add_option("--trace", o.tracePath, "With --replay: write the state hash after every frame to FILE");
    app.add_option("--trace-state", o.traceState, "With --trace: the whole state after frame N as well")
        ->check(CLI::PositiveNumber)
        ->needs(trace);
    // Together with the rule above, --trace-state needs --trace, which needs --replay. Recording
    // an autopilot run is allowed, but a replay goes with neither, since its input comes from the
    // file.
    trace->needs(replay);
    replay->excludes(record);
    replay->excludes(pilot);
}

ReplaySession::ReplaySession(ReplayOptions options) : options_(std::move(options)) {}
// Defined here because destroying the unique_ptr members needs the full OutputFile type, which the
// header only declares.
ReplaySession::~ReplaySession() = default;

void ReplaySession::configure(GameSetup& setup) {
    if (options_.replayPath.empty()) return;
    // The reader gets just the file name to show, while the file itself is opened by its full
    // path.
    const std::string shown = std::filesystem::path(options_.replayPath).filename().string();
    replay_ = readReplay(shown, readWholeFile("replay", options_.replayPath));
    setup.replaying(*replay_);
}

void ReplaySession::attach(Engine& engine, const std::string& scenePath) {
    Services* services = engine.findModule<Services>();
    // A run being played back is never collected as evidence, even when the services want runs.
    const bool evidence = !replay_ && services && services->wantsRuns();
    // The scene file is read again for its digest, so this is skipped when nothing will record or
    // compare it.
    if (replay_ || !options_.recordPath.empty() || evidence) digest_ = sceneDigest(readSceneFile(scenePath));
    if (replay_) {
        // The scene and input checks come before the trace file is made and the store is changed,
        // so a refused replay touches neither.
        if (replay_->sceneDigest != digest_)
            throw SceneMismatch("replay: " + options_.replayPath + " was recorded on another scene (digest " +
                                digestText(replay_->sceneDigest) + "; " + scenePath + " has " + digestText(digest_) +
                                ")");
        // A name the scene does not declare would read as 0 and play silently to another end.
        const Input* input = engine.findModule<Input>();
        auto undeclared = [&](const std::vector<std::string>& names, bool axes) {
            for (const std::string& name : names)
                if (!input || !(axes ? input->hasAxis(name) : input->hasButton(name)))
                    throw SceneMismatch("replay: " + options_.replayPath + " names the input " +
                                        (axes ? "axis '" : "button '") + name + "', which " + scenePath +
                                        " does not declare");
        };
        undeclared(replay_->axisNames, true);
        undeclared(replay_->buttonNames, false);
        if (!options_.tracePath.empty()) traceFile_ = outputBeforeTheRun("trace", options_.tracePath, "--trace");
        // The run begins from the store values it was recorded from.
        if (auto* store = engine.findModule<ProgressStore>()) applyStartValues(*store, replay_->start);
        // play needs the engine for tracing. The move on the next line empties the replay, so its
        // digest, names and start values must all be used before it.
        engine_ = &engine;
        player_ = &ReplayPlayer::install(engine, std::move(*replay_));
        // Playback ends here: no autopilot or recorder is installed beside a player.
        return;
    }
    if (options_.autopilot) Autopilot::install(engine, {.landscape = options_.autopilotLandscape});
    if (!options_.recordPath.empty()) recordFile_ = outputBeforeTheRun("replay", options_.recordPath, "--record");
    // Last, so it sees the input every other module has read at the start of a frame.
    if (!options_.recordPath.empty() || evidence) {
        recorder_ = &ReplayRecorder::install(engine, digest_);
        // Taken before the first frame, so the recording holds the values the run began with, not
        // those it ended with.
        if (const auto* store = engine.findModule<ProgressStore>()) recorder_->setStart(startValues(*store));
    }
    // Here the recorder may have no output file; finish then saves nothing.
    if (evidence) attachOnlineRuns(engine, *recorder_);
}

void attachOnlineRuns(Engine& engine, ReplayRecorder& recorder) {
    auto* runs = engine.findModule<OnlineRuns>();
    if (!runs) return;
    ProgressStore* store = engine.findModule<ProgressStore>();
    // The run has begun once the controller started it (a landscape chosen).
    auto begun = [&engine] {
        const SceneObject* o = engine.scene().findByPath("/GameCentr");
        const GameCentr* gc = o ? o->getComponent<GameCentr>() : nullptr;
        return gc && gc->Starts;
    };
    // The callbacks hold the engine by reference and the store by pointer, and read them when
    // called, so both must outlive their use. Without a store the start values are an empty list.
    runs->attach(
        recorder, [store] { return store ? startValues(*store) : std::vector<ReplayStartValue>{}; },
        std::string(keys::Score), begun);
}

std::int64_t ReplaySession::play(const std::atomic<bool>* stop) {
    // Without an installed player there is nothing to run, and 0 frames are reported.
    if (!player_) return 0;
    if (!traceFile_) return player_->run(stop);
    // A write that fails (a full disk) throws OutputError out of the run: exit 1, the partial trace removed.
    OutputFileBuffer buffer(*traceFile_);
    std::ostream out(&buffer);
    out.exceptions(std::ios::badbit);
    const std::int64_t done = player_->run(stop, traceTo(*engine_, out, options_.traceState));
    // The flush pushes the last buffered lines into the file before it is committed; an exception
    // before the commit leaves the trace uncommitted.
    out.flush();
    traceFile_->commit();
    traceFile_.reset();
    return done;
}

void ReplaySession::finish(Engine& engine, std::ostream& out) {
    // Both are needed, because a recorder kept only for online runs has no file. The save comes
    // before the hash, so a failed save throws and no hash is printed.
    if (recorder_ && recordFile_) {
        recorder_->save(*recordFile_);
        recordFile_.reset();
    }
    if (options_.stateHash) out << "state-hash = " << digestText(gameStateHash(engine)) << std::endl;
}

std::uint64_t gameStateHash(Engine& engine) { return stateHash(engine, kStoreKeys); }

std::function<void(std::int64_t)> traceTo(Engine& engine, std::ostream& out, std::int64_t stateAt) {
    // The returned function keeps references to the engine and the stream and must not outlive
    // them. With stateAt 3, frame 2 gives one hash line, while frame 3 gives its hash line and
    // then the state block.
    return [&engine, &out, stateAt](std::int64_t frame) {
        out << "frame " << frame << ' ' << digestText(gameStateHash(engine)) << '\n';
        if (frame == stateAt) out << "state " << frame << '\n' << stateText(engine, kStoreKeys) << "end state\n";
    };
}

} // namespace tw
