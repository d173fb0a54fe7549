#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/core/Component.h"
#include "platform/core/Describe.h"
#include "platform/core/EngineModule.h"
#include "platform/core/FieldCodecs.h"

namespace tw {

class Engine;

// A sound made from the parameters of the scene file's "clips" section. Its samples are made when an
// output first asks for them (a silent output never does).
struct AudioClip {
    std::string name;
    float seconds = 0;                                      // length of one play
    mutable std::vector<float> samples;                     // mono, at AudioSystem::kSampleRate, once made
    mutable std::function<std::vector<float>()> synthesise; // makes them; empty once they are made

    const std::vector<float>& sound() const {
        if (synthesise) {
            samples = synthesise();
            synthesise = nullptr;
        }
        return samples;
    }
};

// A clip named in the scene file; empty when unassigned.
struct ClipRef {
    const AudioClip* clip = nullptr;
    explicit operator bool() const { return clip != nullptr; }
    const std::string& name() const;
    float length() const { return clip ? clip->seconds : 0.0f; }
};

// Plays one clip at a time on the object. isPlaying() follows the engine's unscaled clock, so it is the
// same headless and with a sound device; a source on a hidden object is not playing. A looping one (the
// music) also falls silent on the output while its object is hidden, and plays again from the start
// when the object shows.
class AudioSource : public Component {
public:
    ClipRef clip;
    bool loop = false;
    bool playOnAwake = false;
    float volume = 1;

    static void describe(Describe<AudioSource>& d);

    void setClip(ClipRef c) { clip = c; }
    void play(); // from the start
    void stop();
    bool isPlaying() const;

    void onAttach() override;
    void onDetach() override;
    // Silences or restarts a looping source on the output as its object hides or shows (AudioSystem,
    // at the start of every frame).
    void followObject(AudioOutput& output);
    // A new output (AudioSystem::setOutput): a looping source that plays and is heard goes on it from the
    // start, as it would have on the old one.
    void joinOutput(AudioOutput& output);

private:
    double startedAt_ = -1; // unscaled time of the last play(), -1 when stopped
    bool silenced_ = false; // looping, played, and stopped on the output while its object is hidden
};

// The listener and the clip table. The output (a sound device, or silence headless) sits behind it.
class AudioSystem : public EngineModule {
public:
    static constexpr int kSampleRate = 22050;

    explicit AudioSystem(Engine& engine);
    ~AudioSystem() override;

    float listenerVolume() const { return listenerVolume_; }
    void setListenerVolume(float v);

    // The sound ducks to kDuckVolume, fading over kDuckSeconds of real time, while the game is paused
    // (time scale 0) or the window has lost the focus, and comes back after. The listener volume stays.
    static constexpr float kDuckVolume = 0.2f; // about -14 dB
    static constexpr float kDuckSeconds = 0.3f;
    // The window tells whether it is in front; a game without a window always is.
    void setFocused(bool focused) { focused_ = focused; }
    bool focused() const { return focused_; }
    // The gain the output applies now on top of the listener volume: 1, kDuckVolume, or between.
    float duckVolume() const { return duck_; }
    void beginFrame() override;

    const AudioClip* findClip(const std::string& name) const;
    void addClip(std::unique_ptr<AudioClip> clip);
    // Reads the scene file's "clips" section (registered as a section loader).
    void loadClips(const Json& section);

    Engine& engine() const { return engine_; }
    // Silent until a device output is set; the looping sources then playing go on it (a page opens its
    // sound device only at the player's first touch or key).
    void setOutput(std::unique_ptr<AudioOutput> output);
    AudioOutput& output() const { return *output_; }

    // Starts sources marked playOnAwake whose object is active.
    void onComponentAdded(Component& c) override;
    void onComponentRemoved(Component& c) override;
    void onSceneCleared() override;

private:
    Engine& engine_;
    float listenerVolume_ = 1;
    float duck_ = 1;
    bool focused_ = true;
    std::unique_ptr<AudioOutput> output_;
    std::unordered_map<std::string, std::unique_ptr<AudioClip>> clips_;
    std::unordered_map<std::string, Json> clipParams_; // what each clip was made from
    std::unordered_set<AudioSource*> sources_;         // every source in the scene
};

template <>
struct FieldCodec<ClipRef> {
    static constexpr const char* kind = "clip name";
    static void load(ClipRef& v, const Json& j, LoadContext& ctx);
    static std::string print(const ClipRef& v) { return v ? v.name() : "<none>"; }
    static void copy(ClipRef& d, const ClipRef& s, const RefRemap&) { d = s; }
};

} // namespace tw
