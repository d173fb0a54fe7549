#include "platform/desktop/MixerOutput.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/audio/Audio.h"
#include "platform/core/Log.h"

namespace tw {

namespace {
int mixerVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }
} // namespace

std::unique_ptr<MixerOutput> MixerOutput::open(Log& log) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log.warn(std::string("audio: no sound device (") + SDL_GetError() + "); playing silently");
        return nullptr;
    }
    // No device listed at all (a machine without sound): silence, without the drivers' own complaints.
    if (SDL_GetNumAudioDevices(0) == 0) {
        log.warn(std::string("audio: no sound device (") + SDL_GetCurrentAudioDriver() +
                 " lists none); playing silently");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // The clips are mono 16-bit at the synthesiser's rate; SDL converts to whatever the device wants.
    if (Mix_OpenAudio(AudioSystem::kSampleRate, AUDIO_S16SYS, 1, 1024) != 0) {
        log.warn(std::string("audio: no sound device (") + Mix_GetError() + "); playing silently");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(kChannels);
    return std::unique_ptr<MixerOutput>(new MixerOutput());
}

MixerOutput::~MixerOutput() {
    stopAll();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerOutput::chunkFor(const AudioClip& clip) {
    auto it = chunks_.find(&clip);
    if (it != chunks_.end()) return it->second.chunk;
    Converted c;
    const std::vector<float>& sound = clip.sound();
    c.samples.resize(sound.size());
    for (std::size_t i = 0; i < sound.size(); ++i)
        c.samples[i] = static_cast<short>(std::lround(std::clamp(sound[i], -1.0f, 1.0f) * 32767));
    if (!c.samples.empty())
        c.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(c.samples.data()),
                                    static_cast<Uint32>(c.samples.size() * sizeof(short)));
    Mix_Chunk* chunk = c.chunk;
    chunks_.emplace(&clip, std::move(c)); // the vector's buffer moves with it, unchanged
    return chunk;
}

void MixerOutput::play(const void* channel, const AudioClip& clip, float volume, bool loop) {
    stop(channel);
    Mix_Chunk* chunk = chunkFor(clip);
    if (!chunk) return;
    const int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (ch < 0) return; // every channel busy: this sound is dropped
    // A channel reused for a new sound no longer belongs to its old source.
    for (auto it = channels_.begin(); it != channels_.end();)
        it = it->second == ch ? channels_.erase(it) : std::next(it);
    Mix_Volume(ch, mixerVolume(volume));
    channels_[channel] = ch;
}

void MixerOutput::stop(const void* channel) {
    auto it = channels_.find(channel);
    if (it == channels_.end()) return;
    Mix_HaltChannel(it->second);
    channels_.erase(it);
}

bool MixerOutput::playing(const void* channel) const {
    auto it = channels_.find(channel);
    return it != channels_.end() && Mix_Playing(it->second) != 0;
}

void MixerOutput::stopAll() {
    Mix_HaltChannel(-1);
    channels_.clear();
    // The clips are made again with each load of the scene, so their sounds are let go here too.
    for (auto& [clip, c] : chunks_)
        if (c.chunk) Mix_FreeChunk(c.chunk);
    chunks_.clear();
}

void MixerOutput::setListenerVolume(float volume) {
    listener_ = volume;
    Mix_MasterVolume(mixerVolume(listener_ * duck_));
}

void MixerOutput::setDuckVolume(float volume) {
    duck_ = volume;
    Mix_MasterVolume(mixerVolume(listener_ * duck_));
}

} // namespace tw
