/*
 * Plays clips for the sources in a scene and keeps two records of each play. The start time on the
 * unscaled clock answers isPlaying(), while the output is only told what to start and stop, so
 * game logic runs the same with or without a device. At the start of each frame AudioSystem lets
 * looping sources follow their objects' visibility, then moves the duck gain. The clip table owns
 * the clips and sources hold bare pointers into it, so the "clips" section must be loaded before
 * any field that names a clip.
 */
#include "platform/audio/Audio.h"

#include <algorithm>

#include "platform/audio/ClipSynth.h"
#include "platform/core/Engine.h"

namespace tw {

// The static empty string gives an unassigned reference something that outlives the call to
// return.
const std::string& ClipRef::name() const {
    static const std::string none;
    return clip ? clip->name : none;
}

void FieldCodec<ClipRef>::load(ClipRef& v, const Json& j, LoadContext& ctx) {
    if (j.is_null()) {
        v = {};
        return;
    }
    if (!j.is_string()) throw FieldError("expected a clip name");
    const std::string name = j.get<std::string>();
    const AudioSystem* audio = ctx.engine().findModule<AudioSystem>();
    const AudioClip* clip = audio ? audio->findClip(name) : nullptr;
    if (!clip) throw FieldError("unknown clip '" + name + "' (not in the \"clips\" section)");
    v.clip = clip;
}

void AudioSource::describe(Describe<AudioSource>& d) {
    d.field("clip", &AudioSource::clip)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("volume", &AudioSource::volume);
}

void AudioSource::play() {
    if (!clip) return;
    silenced_ = false;
    // Stamped before the module lookup, so isPlaying() works even in an engine that has no
    // AudioSystem.
    startedAt_ = engine().time().unscaledTime();
    if (auto* audio = engine().findModule<AudioSystem>()) audio->output().play(this, *clip.clip, volume, loop);
}

void AudioSource::stop() {
    // A one-shot that has played out still has its start time, so it passes this test and its
    // channel is stopped as well.
    if (startedAt_ < 0) return;
    startedAt_ = -1;
    silenced_ = false;
    if (auto* audio = engine().findModule<AudioSystem>()) audio->output().stop(this);
}

bool AudioSource::isPlaying() const {
    if (startedAt_ < 0 || !clip || !objectActive()) return false;
    return loop || engine().time().unscaledTime() - startedAt_ < clip.length();
}

void AudioSource::onAttach() { startedAt_ = -1; }

void AudioSource::followObject(AudioOutput& output) {
    // The flags are equal only when something must change: hidden but not yet silenced, or shown
    // while still silenced. A play() on a hidden object is therefore silenced at the next frame.
    if (!loop || !clip || startedAt_ < 0 || objectActive() != silenced_) return;
    silenced_ = !silenced_;
    if (silenced_) output.stop(this);
    else output.play(this, *clip.clip, volume, loop);
}

void AudioSource::joinOutput(AudioOutput& output) {
    if (loop && clip && startedAt_ >= 0 && !silenced_ && objectActive()) output.play(this, *clip.clip, volume, loop);
}

void AudioSource::onDetach() { stop(); }

AudioSystem::AudioSystem(Engine& engine) : engine_(engine), output_(std::make_unique<SilentOutput>()) {}

AudioSystem::~AudioSystem() = default;

void AudioSystem::setListenerVolume(float v) {
    listenerVolume_ = std::clamp(v, 0.0f, 1.0f);
    output_->setListenerVolume(listenerVolume_);
}

void AudioSystem::setOutput(std::unique_ptr<AudioOutput> output) {
    output_->stopAll();
    output_ = output ? std::move(output) : std::make_unique<SilentOutput>();
    // A new output knows neither gain, so both are set before the looping sources join and no
    // sound starts at the wrong level. One-shots are not carried over.
    output_->setListenerVolume(listenerVolume_);
    output_->setDuckVolume(duck_);
    for (AudioSource* source : sources_) source->joinOutput(*output_);
}

void AudioSystem::beginFrame() {
    for (AudioSource* source : sources_) source->followObject(*output_);
    const float target = engine_.time().timeScale() == 0 || !focused_ ? kDuckVolume : 1.0f;
    if (duck_ == target) return;
    // Covers the whole range in kDuckSeconds: a 0.03 s frame moves the gain by 0.8 * 0.03 / 0.3 =
    // 0.08. Unscaled time keeps the fade running while the time scale is 0, and the min and max
    // land exactly on the target, which the equality test above relies on.
    const float step = (1 - kDuckVolume) * engine_.time().unscaledDeltaTime() / kDuckSeconds;
    duck_ = duck_ < target ? std::min(target, duck_ + step) : std::max(target, duck_ - step);
    output_->setDuckVolume(duck_);
}

const AudioClip* AudioSystem::findClip(const std::string& name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second.get();
}

void AudioSystem::addClip(std::unique_ptr<AudioClip> clip) {
    std::string name = clip->name;
    clips_[std::move(name)] = std::move(clip);
}

void AudioSystem::loadClips(const Json& section) {
    // A reload brings the same parameters again: a clip made from equal parameters is kept, not made anew.
    std::unordered_map<std::string, std::unique_ptr<AudioClip>> previous = std::move(clips_);
    std::unordered_map<std::string, Json> previousParams = std::move(clipParams_);
    clips_.clear();
    clipParams_.clear();
    for (const auto& [name, params] : section.items()) {
        try {
            auto old = previous.find(name);
            if (old != previous.end() && previousParams[name] == params) {
                // Moving the pointer keeps the clip's address and any samples already made. Clips
                // left in the old table are freed on return.
                clips_[name] = std::move(old->second);
            } else {
                addClip(describeClip(name, params, kSampleRate));
            }
            clipParams_[name] = params;
        } catch (const FieldError& e) {
            // Builds a JSON pointer from the section down: for clip "jump", "/wave: bad" becomes
            // "/jump/wave: bad", and a plain "bad" becomes "/jump: bad".
            const std::string msg = e.what();
            throw FieldError("/" + name + (msg.starts_with("/") ? "" : ": ") + msg);
        }
    }
}

void AudioSystem::onComponentAdded(Component& c) {
    auto* source = dynamic_cast<AudioSource*>(&c);
    if (!source) return;
    sources_.insert(source);
    if (source->playOnAwake && source->object().activeInHierarchy()) source->play();
}

void AudioSystem::onComponentRemoved(Component& c) {
    if (auto* source = dynamic_cast<AudioSource*>(&c)) sources_.erase(source);
}

void AudioSystem::onSceneCleared() {
    // Nothing may go on playing the old scene's sounds. The clips stay until the next scene's "clips"
    // section is read, which keeps those whose parameters did not change.
    output_->stopAll();
}

} // namespace tw
