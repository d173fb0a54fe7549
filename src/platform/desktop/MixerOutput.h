#pragma once
#include <map>
#include <memory>
#include <vector>

#include "platform/audio/AudioOutput.h"

struct Mix_Chunk;

namespace tw {

class Log;

// Sound through SDL_mixer: each playing source has a mixer channel, a looping source (the music) loops
// there until stopped, and the listener volume times the duck volume is the mixer's master volume, so
// both apply at once.
class MixerOutput : public AudioOutput {
public:
    // The device output, or null (after one "audio: " log line) when there is no sound device.
    static std::unique_ptr<MixerOutput> open(Log& log);
    ~MixerOutput() override;
    MixerOutput(const MixerOutput&) = delete;
    MixerOutput& operator=(const MixerOutput&) = delete;

    void play(const void* channel, const AudioClip& clip, float volume, bool loop) override;
    void stop(const void* channel) override;
    void stopAll() override;
    void setListenerVolume(float volume) override;
    void setDuckVolume(float volume) override;

    // Whether the source's sound is still coming out of the device.
    bool playing(const void* channel) const;
    static constexpr int kChannels = 32;

private:
    MixerOutput() = default;
    Mix_Chunk* chunkFor(const AudioClip& clip);
    struct Converted {
        std::vector<short> samples;
        Mix_Chunk* chunk = nullptr;
    };
    std::map<const AudioClip*, Converted> chunks_;
    std::map<const void*, int> channels_;
    float listener_ = 1;
    float duck_ = 1;
};

} // namespace tw
