#pragma once

namespace tw {

struct AudioClip;

// Where sound goes: a device, or nowhere when headless. A channel is the playing source's address.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void play(const void* channel, const AudioClip& clip, float volume, bool loop) = 0;
    virtual void stop(const void* channel) = 0;
    virtual void stopAll() = 0;
    virtual void setListenerVolume(float volume) = 0;
    // A gain of the output's own on top of the listener volume: lowered while the game is paused or its
    // window is not in front (AudioSystem), so the listener volume keeps what the music switch set.
    virtual void setDuckVolume(float volume) = 0;
};

// The headless output: nothing is heard.
class SilentOutput : public AudioOutput {
public:
    void play(const void*, const AudioClip&, float, bool) override {}
    void stop(const void*) override {}
    void stopAll() override {}
    void setListenerVolume(float) override {}
    void setDuckVolume(float) override {}
};

} // namespace tw
