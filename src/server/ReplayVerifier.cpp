/*
 * Decides whether a run's replay earns the score claimed by playing it again and reading the
 * result from the game's store. The text form of verify checks the size and parses, then passes
 * the replay to the other form, which makes its cheap checks first and only then boots a game,
 * plays the frames and builds the verdict. The constructor reads the scene once; calls share it
 * read-only and keep what changes in their own engine.
 */
#include "server/ReplayVerifier.h"

#include <cmath>
#include <ctime>

#include "app/BootGame.h"
#include "game/controller/StoreKeys.h"
#include "platform/core/Engine.h"
#include "platform/core/Errors.h"
#include "platform/data/SceneLoader.h"
#include "platform/data/Settings.h"
#include "platform/input/Input.h"
#include "platform/replay/ReplayPlayer.h"
#include "platform/services/LocalGameServices.h"
#include "platform/services/Services.h"
#include "platform/store/ProgressStore.h"

namespace tw::server {

namespace {

// The store values a run may start from. The record and the score are not among them.
const std::string_view kStartKeys[] = {
    keys::gold,  keys::Round, keys::Round2, keys::Rating, keys::Sharing, keys::HasPlayed, keys::AlreadyAuthenticated,
    keys::Music, keys::Pause};

// The other fields keep their defaults, accepted being false.
Verdict refused(std::string why) {
    Verdict v;
    v.reason = std::move(why);
    return v;
}

// Counts the CPU time of the calling thread alone, so waiting and checks on other threads do not
// use up a run's limit. Two readings can be compared only when the same thread took them.
double threadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

} // namespace

// digest_ is computed from *scene_, and members are initialised in the order they are declared, so
// scene_ has to stay declared before it.
ReplayVerifier::ReplayVerifier(const std::string& scenePath, const std::string& settingsPath, Limits limits)
    : scene_(std::make_shared<SceneDocument>(readSceneFile(scenePath))),
      settingsPath_(settingsPath),
      digest_(tw::sceneDigest(*scene_)),
      limits_(limits) {
    const Settings settings = Settings::fromFile(settingsPath);
    // Takes the text values under "ids" whose key begins with "achievement_"; the identifier kept
    // is the value, not the key.
    for (const auto& [key, value] : settings.root().at("ids").items())
        if (value.is_string() && key.rfind("achievement_", 0) == 0) achievements_.insert(value.get<std::string>());
}

ReplayVerifier::~ReplayVerifier() = default;

Verdict ReplayVerifier::verify(const std::string& replayText, std::int64_t claimed) const {
    // Tested before parsing, so an oversized text costs no parsing; exactly maxBytes still passes.
    if (replayText.size() > limits_.maxBytes)
        return refused("replay is over " + std::to_string(limits_.maxBytes) + " bytes");
    // The second verify runs inside this try as well, so a DataError thrown while booting or
    // playing also becomes a refusal. Callers of the other form get that exception themselves.
    try {
        return verify(readReplay("replay", replayText), claimed);
    } catch (const DataError& e) {
        return refused(e.what());
    }
}

Verdict ReplayVerifier::verify(Replay replay, std::int64_t claimed) const {
    // Taken before the game boots, so building the scene counts towards the limit too.
    const double cpuStart = threadCpuSeconds();
    if (replay.sceneDigest != digest_)
        return refused("replay was recorded on another scene (digest " + digestText(replay.sceneDigest) +
                       "; this server plays " + digestText(digest_) + ")");
    const std::int64_t frames = replay.frameCount();
    if (frames > limits_.maxFrames)
        return refused("replay is longer than " + std::to_string(limits_.maxFrames) + " frames");
    // The finite test is needed for NaN, which is neither below 0 nor above 1 and would pass the
    // other two.
    for (const auto& f : replay.frames)
        if (!std::isfinite(f.seconds) || f.seconds < 0 || f.seconds > 1) return refused("replay has a bad frame time");

    GameSetup setup{.echoLog = false, .settingsPath = settingsPath_, .storePath = ":memory:"};
    setup.replaying(replay);
    // The run begins from its start values that decide what can be played, the record and the score not
    // among them.
    setup.beforeScene = [&replay](Engine& e) {
        ProgressStore& store = e.module<ProgressStore>();
        for (const auto& v : replay.start) {
            bool allowed = false;
            for (std::string_view key : kStartKeys) allowed = allowed || key == v.key;
            // A value outside the list is skipped and the run goes on: a start record of 900 is
            // not written, so it cannot count as reached.
            if (!allowed) continue;
            if (const auto* n = std::get_if<std::int32_t>(&v.value)) store.setInt(v.key, *n);
            else store.setString(v.key, std::get<std::string>(v.value));
        }
    };
    // The builder's copy shares ownership of the scene, so the scene lives as long as the builder
    // does.
    auto scene = scene_;
    setup.sceneBuilder = [scene](Engine& e) { buildScene(e, *scene); };
    // beforeScene reads the replay by reference, and the name checks below need it as well, so
    // both come before it is moved into the player.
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

    // The CPU time is looked at every 256 frames: about 15 ms of play.
    std::atomic<bool> over{false};
    const double limit = limits_.cpuSeconds;
    Verdict v;
    v.frames = player.run(&over, [&](std::int64_t frame) {
        // The mask is 0 at frames 0, 256, 512 and so on, so a run may pass the limit by the work
        // of up to 256 frames before it is told to stop.
        if ((frame & 255) == 0 && threadCpuSeconds() - cpuStart > limit) over = true;
    });
    v.cpuSeconds = threadCpuSeconds() - cpuStart;
    // A run that was stopped is refused whatever its record had reached by then.
    if (over) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "the check used up its %.0f s of CPU time after %lld frames", limit,
                      static_cast<long long>(v.frames));
        return refused(buf);
    }
    v.reached = store.getInt(keys::Record);
    v.gold = store.getInt(keys::gold);
    v.round = store.getInt(keys::Round);
    v.round2 = store.getInt(keys::Round2);
    // Only the local services can be asked what was unlocked; with another kind the list stays
    // empty and the verdict is the same otherwise.
    if (auto* games = dynamic_cast<LocalGameServices*>(&engine.module<Services>().gameServices()))
        for (const auto& id : achievements_)
            if (games->unlocked(id)) v.achievements.push_back(id);
    // A replay may reach more than was claimed: 1200 passes for a claim of 1000, 999 does not.
    v.accepted = v.reached >= claimed;
    if (!v.accepted) v.reason = "replay reaches " + std::to_string(v.reached) + ", short of " + std::to_string(claimed);
    return v;
}

} // namespace tw::server
