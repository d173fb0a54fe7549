/*
 * Mixes the sounding voices into one mono float stream that SDL pulls from its audio thread. Calls
 * from the main loop only edit the voice map and the two volumes under the device lock, and the
 * callback reads them on its next buffer. Decoded samples are cached per clip and shared with the
 * voices, so starting a clip again copies nothing.
 */
#include "platform/web/SdlAudioOutput.h"

#include <algorithm>
#include <string>

#include "platform/audio/Audio.h"
#include "platform/core/Log.h"

namespace tw {

namespace {
// Locks the device while the main loop changes what the mixer reads.
struct DeviceLock {
    SDL_AudioDeviceID id;
    explicit DeviceLock(SDL_AudioDeviceID d) : id(d) { SDL_LockAudioDevice(id); }
    ~DeviceLock() { SDL_UnlockAudioDevice(id); }
};
} // namespace

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::open(Log& log) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log.warn(std::string("audio: no sound device (") + SDL_GetError() + "); playing silently");
        return nullptr;
    }
    std::unique_ptr<SdlAudioOutput> out(new SdlAudioOutput());
    SDL_AudioSpec want{}, got{};
    want.freq = AudioSystem::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = &SdlAudioOutput::fill;
    // SDL keeps this raw pointer, so the object must stay at one heap address while the device is
    // open.
    want.userdata = out.get();
    // With no changes allowed, SDL converts to the hardware's format itself and fill() can rely on
    // mono floats.
    out->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (!out->device_) {
        log.warn(std::string("audio: no sound device (") + SDL_GetError() + "); playing silently");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_PauseAudioDevice(out->device_, 0);
    return out;
}

SdlAudioOutput::~SdlAudioOutput() {
    // Closing first ends the callbacks before the voices they read are destroyed.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::fill(void* self, Uint8* stream, int bytes) {
    auto& out = *static_cast<SdlAudioOutput*>(self);
    auto* mix = reinterpret_cast<float*>(stream);
    const std::size_t n = static_cast<std::size_t>(bytes) / sizeof(float);
    // SDL2 hands over an uninitialised buffer, and the voices below add to it.
    std::fill(mix, mix + n, 0.0f);
    for (auto it = out.voices_.begin(); it != out.voices_.end();) {
        Voice& v = it->second;
        const std::vector<float>& s = *v.samples;
        for (std::size_t i = 0; i < n && !s.empty(); ++i) {
            if (v.at >= s.size()) {
                if (!v.loop) break;
                v.at = 0;
            }
            mix[i] += s[v.at++] * v.volume;
        }
        // A finished one-shot leaves the map here; a loop standing at its end wraps on the next
        // sample.
        it = v.at >= s.size() && !v.loop ? out.voices_.erase(it) : std::next(it);
    }
    // Clamping comes after scaling: a sum of 1.5 at listener volume 0.5 gives 0.75, not a clipped
    // 0.5.
    for (std::size_t i = 0; i < n; ++i) mix[i] = std::clamp(mix[i] * out.listener_ * out.duck_, -1.0f, 1.0f);
}

void SdlAudioOutput::play(const void* channel, const AudioClip& clip, float volume, bool loop) {
    auto& samples = clips_[&clip];
    if (!samples) samples = std::make_shared<const std::vector<float>>(clip.sound());
    // Locked only after the samples are made, so that copy never holds up the callback.
    DeviceLock lock(device_);
    voices_[channel] = Voice{samples, 0, std::clamp(volume, 0.0f, 1.0f), loop};
}

void SdlAudioOutput::stop(const void* channel) {
    DeviceLock lock(device_);
    voices_.erase(channel);
}

// The cache is keyed by clip address, so it must go before a new clip can reuse an old address.
void SdlAudioOutput::stopAll() {
    DeviceLock lock(device_);
    voices_.clear();
    clips_.clear(); // the clips are made again with each load of the scene
}

void SdlAudioOutput::setListenerVolume(float volume) {
    DeviceLock lock(device_);
    listener_ = std::clamp(volume, 0.0f, 1.0f);
}

} // namespace tw

namespace tw {

void SdlAudioOutput::setDuckVolume(float volume) {
    DeviceLock lock(device_);
    duck_ = std::clamp(volume, 0.0f, 1.0f);
}

} // namespace tw
