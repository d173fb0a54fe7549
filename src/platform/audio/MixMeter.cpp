/*
 * Measures the loudness of the mix without a device, by summing the voices sample by sample up to
 * the current time. Mixing is lazy: each call that changes a voice or a gain first catches up, so
 * samples before the change are mixed with the old settings. Figures read without a catchUp()
 * leave out the time since the last call.
 */
#include "platform/audio/MixMeter.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/Audio.h"

namespace tw {

namespace {
// Rounds to the nearest sample: 0.5 s is sample 11025.
std::int64_t sampleAt(double seconds) { return std::llround(seconds * AudioSystem::kSampleRate); }
} // namespace

void MixMeter::catchUp() { mixUntil(sampleAt(now_())); }

bool MixMeter::sounding(const Voice& v, std::int64_t at) const {
    const auto length = static_cast<std::int64_t>(v.clip->sound().size());
    return at >= v.start && length > 0 && (v.loop || at - v.start < length);
}

void MixMeter::mixUntil(std::int64_t end) {
    if (end <= mixed_) return;
    sum_.assign(static_cast<std::size_t>(end - mixed_), 0.0f);
    for (const auto& [channel, v] : voices_) {
        const std::vector<float>& sound = v.clip->sound();
        const auto length = static_cast<std::int64_t>(sound.size());
        if (length == 0) continue;
        // A voice may start inside this stretch, so its earlier samples are skipped. A looping
        // 100-sample clip started at 1000 gives sample 50 at index 1250.
        for (std::int64_t i = std::max(mixed_, v.start); i < end; ++i) {
            std::int64_t k = i - v.start;
            if (k >= length) {
                if (!v.loop) break;
                k %= length;
            }
            sum_[static_cast<std::size_t>(i - mixed_)] += sound[static_cast<std::size_t>(k)] * v.volume;
        }
    }
    const float gain = listener_ * duck_;
    for (std::size_t i = 0; i < sum_.size(); ++i) {
        const float s = std::fabs(sum_[i] * gain);
        if (s > 1.0f) ++clipped_;
        // Ties keep the earlier peak, so its time and clips are those of the first sample that
        // loud.
        if (s <= peak_) continue;
        peak_ = s;
        const std::int64_t at = mixed_ + static_cast<std::int64_t>(i);
        peakAt_ = static_cast<double>(at) / AudioSystem::kSampleRate;
        peakClips_.clear();
        for (const auto& [channel, v] : voices_)
            if (sounding(v, at)) peakClips_.push_back(v.clip->name);
        // The voices are ordered by channel address, which can differ between runs; sorting makes
        // the list repeatable.
        std::sort(peakClips_.begin(), peakClips_.end());
    }
    // Finished voices are dropped only after the peak search, which still needs those that ended
    // within this stretch.
    mixed_ = end;
    // A voice that has played out is heard no more.
    for (auto it = voices_.begin(); it != voices_.end();)
        it = !it->second.loop && !sounding(it->second, mixed_) && mixed_ > it->second.start ? voices_.erase(it)
                                                                                            : std::next(it);
}

void MixMeter::play(const void* channel, const AudioClip& clip, float volume, bool loop) {
    catchUp();
    voices_[channel] = Voice{&clip, std::clamp(volume, 0.0f, 1.0f), loop, mixed_};
}

void MixMeter::stop(const void* channel) {
    catchUp();
    voices_.erase(channel);
}

void MixMeter::stopAll() {
    catchUp();
    voices_.clear();
}

void MixMeter::setListenerVolume(float volume) {
    catchUp();
    listener_ = std::clamp(volume, 0.0f, 1.0f);
}

void MixMeter::setDuckVolume(float volume) {
    catchUp();
    duck_ = std::clamp(volume, 0.0f, 1.0f);
}

// Full scale is 0 dB and half scale about -6; silence is handled apart because its logarithm is
// minus infinity.
double MixMeter::peakDbfs() const { return peak_ > 0 ? 20 * std::log10(static_cast<double>(peak_)) : -200; }

} // namespace tw
