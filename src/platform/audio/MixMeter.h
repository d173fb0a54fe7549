#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/audio/AudioOutput.h"

namespace tw {

// An output that hears what a sound device would: every playing source's clip times its volume, added
// up and scaled by the listener and duck volumes, as the mixer does before it turns the sum into 16-bit
// samples (where anything above full scale clips). It keeps the loudest sample of that sum, when it came
// and which clips were sounding then. `now` is the clock the sources play on (the unscaled game time).
class MixMeter : public AudioOutput {
public:
    explicit MixMeter(std::function<double()> now) : now_(std::move(now)) {}

    void play(const void* channel, const AudioClip& clip, float volume, bool loop) override;
    void stop(const void* channel) override;
    void stopAll() override;
    void setListenerVolume(float volume) override;
    void setDuckVolume(float volume) override;

    // Mixes everything up to now. The figures below hold for what has been mixed.
    void catchUp();
    float peak() const { return peak_; } // of the sum's absolute value, 1 = full scale
    double peakDbfs() const;             // -200 for silence
    double peakAt() const { return peakAt_; }
    const std::vector<std::string>& peakClips() const { return peakClips_; }
    // Samples whose sum came above full scale: each one a click out of the device.
    std::int64_t clippedSamples() const { return clipped_; }

private:
    struct Voice {
        const AudioClip* clip;
        float volume;
        bool loop;
        std::int64_t start; // sample index of its first sample
    };
    void mixUntil(std::int64_t end);
    bool sounding(const Voice& v, std::int64_t at) const;

    std::function<double()> now_;
    std::map<const void*, Voice> voices_;
    std::int64_t mixed_ = 0; // samples mixed so far
    float listener_ = 1, duck_ = 1;
    float peak_ = 0;
    double peakAt_ = 0;
    std::vector<std::string> peakClips_;
    std::int64_t clipped_ = 0;
    std::vector<float> sum_;
};

} // namespace tw
