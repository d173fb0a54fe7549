#pragma once

namespace tw {

struct AudioClip;

// Where sound goes: a device, or nowhere when headless. A channel is the playing source's address.
// Every call comes from the main loop (AudioSystem and the audio sources) and returns at once; the sound
// itself plays on the device's own thread, and nothing is ever reported back to the game.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // When a source plays (a behaviour's call, or play-on-awake as it joins an active object): starts the
    // clip on the channel, replacing what that channel played.
    virtual void play(const void* channel, const AudioClip& clip, float volume, bool loop) = 0;
    // When a source stops or its object is removed: silences its channel; a silent channel is no fault.
    virtual void stop(const void* channel) = 0;
    // Before the scene is cleared for a reload, and when this output is replaced by another.
    virtual void stopAll() = 0;
    // When the listener volume changes (the music switch) and when this output is installed.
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
