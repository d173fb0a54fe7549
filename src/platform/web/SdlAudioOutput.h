#pragma once
#include <SDL.h>

#include <map>
#include <memory>
#include <vector>

#include "platform/audio/AudioOutput.h"

namespace tw {

class Log;

// Sound in the browser: the sources are mixed here into one SDL audio device (Web Audio underneath). A
// looping source loops until stopped; the listener volume times the duck volume scales the mix at once. The page resumes the
// audio context at the first touch or key, as browsers allow.
class SdlAudioOutput : public AudioOutput {
public:
    // The output, or null after one "audio: " log line when there is no sound device.
    static std::unique_ptr<SdlAudioOutput> open(Log& log);
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    void play(const void* channel, const AudioClip& clip, float volume, bool loop) override;
    void stop(const void* channel) override;
    void stopAll() override;
    void setListenerVolume(float volume) override;
    void setDuckVolume(float volume) override;

private:
    SdlAudioOutput() = default;
    static void fill(void* self, Uint8* stream, int bytes);
    struct Voice {
        std::shared_ptr<const std::vector<float>> samples;
        std::size_t at = 0;
        float volume = 1;
        bool loop = false;
    };
    SDL_AudioDeviceID device_ = 0;
    std::map<const AudioClip*, std::shared_ptr<const std::vector<float>>> clips_;
    std::map<const void*, Voice> voices_;
    float listener_ = 1;
    float duck_ = 1;
};

} // namespace tw
