#include "server/ReplayVerifier.h"

#include <cmath>

#include "app/BootGame.h"
#include "game/controller/StoreKeys.h"
#include "platform/core/Engine.h"
#include "platform/core/Errors.h"
#include "platform/data/SceneLoader.h"
#include "platform/input/Input.h"
#include "platform/replay/ReplayFile.h"
#include "platform/replay/ReplayPlayer.h"
#include "platform/store/ProgressStore.h"

namespace tw::server {

namespace {

// The store values a run may start from. The record and the score are not among them.
const std::string_view kStartKeys[] = {
    keys::gold,  keys::Round, keys::Round2, keys::Rating, keys::Sharing, keys::HasPlayed, keys::AlreadyAuthenticated,
    keys::Music, keys::Pause};

Verdict refused(std::string why) {
    Verdict v;
    v.reason = std::move(why);
    return v;
}

} // namespace

ReplayVerifier::ReplayVerifier(const std::string& scenePath, const std::string& settingsPath, Limits limits)
    : scene_(std::make_shared<SceneDocument>(readSceneFile(scenePath))),
      settingsPath_(settingsPath),
      digest_(tw::sceneDigest(*scene_)),
      limits_(limits) {}

ReplayVerifier::~ReplayVerifier() = default;

Verdict ReplayVerifier::verify(const std::string& replayText, const nlohmann::json& start, std::int64_t claimed) {
    if (replayText.size() > limits_.maxBytes)
        return refused("replay is over " + std::to_string(limits_.maxBytes) + " bytes");
    Replay replay;
    try {
        replay = readReplay("replay", replayText);
    } catch (const DataError& e) {
        return refused(e.what());
    }
    if (replay.sceneDigest != digest_)
        return refused("replay was recorded on another scene (digest " + digestText(replay.sceneDigest) +
                       "; this server plays " + digestText(digest_) + ")");
    const std::int64_t frames = replay.frameCount();
    if (frames > limits_.maxFrames)
        return refused("replay is longer than " + std::to_string(limits_.maxFrames) + " frames");
    for (const auto& f : replay.frames)
        if (!std::isfinite(f.seconds) || f.seconds < 0 || f.seconds > 1) return refused("replay has a bad frame time");

    std::lock_guard lock(mutex_);
    GameSetup setup{.echoLog = false, .settingsPath = settingsPath_, .storePath = ":memory:"};
    setup.replaying(replay);
    // The run begins from the posted store values, the record and the score not among them.
    setup.beforeScene = [&start](Engine& e) {
        ProgressStore& store = e.module<ProgressStore>();
        for (std::string_view key : kStartKeys) {
            auto it = start.find(std::string(key));
            if (it == start.end()) continue;
            if (it->is_number_integer()) store.setInt(key, it->get<std::int32_t>());
            else if (it->is_string()) store.setString(key, it->get<std::string>());
        }
    };
    auto scene = scene_;
    setup.sceneBuilder = [scene](Engine& e) { buildScene(e, *scene); };
    const std::unique_ptr<Engine> game = bootGame(setup);
    Engine& engine = *game;
    ProgressStore& store = engine.module<ProgressStore>();
    // A name the scene does not declare would read as 0 and play to another end.
    if (const Input* input = engine.findModule<Input>()) {
        for (const auto& name : replay.axisNames)
            if (!input->hasAxis(name))
                return refused("replay names the input axis '" + name + "', which the scene does not declare");
        for (const auto& name : replay.buttonNames)
            if (!input->hasButton(name))
                return refused("replay names the input button '" + name + "', which the scene does not declare");
    }
    ReplayPlayer& player = ReplayPlayer::install(engine, std::move(replay));

    Verdict v;
    v.frames = player.run();
    v.reached = store.getInt(keys::Record);
    v.accepted = v.reached >= claimed;
    if (!v.accepted) v.reason = "replay reaches " + std::to_string(v.reached) + ", short of " + std::to_string(claimed);
    return v;
}

} // namespace tw::server
