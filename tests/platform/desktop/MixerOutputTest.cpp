/*
 * Checks sound output through SDL_mixer by asking the mixer itself how many channels play and how
 * loud the master volume is. The audio driver is picked by an environment variable, which has to
 * be set before the output opens, so each test sets it first. Sounds are keyed by the address of
 * their source, for which plain ints serve here.
 */
#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <cstdlib>

#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/desktop/MixerOutput.h"

using namespace tw;

namespace {

// Sets the driver for one test and removes the variable afterwards. Declared first in a test, it
// is destroyed last, after the output.
struct DriverScope {
    explicit DriverScope(const char* driver) { setenv("SDL_AUDIODRIVER", driver, 1); }
    ~DriverScope() { unsetenv("SDL_AUDIODRIVER"); }
};

AudioClip tone(float seconds) {
    AudioClip c;
    c.name = "tone";
    c.seconds = seconds;
    c.samples.assign(static_cast<std::size_t>(seconds * AudioSystem::kSampleRate), 0.25f);
    return c;
}

} // namespace

TEST(MixerOutput, PlaysStopsLoopsAndAppliesTheListenerVolumeAtOnce) {
    DriverScope scope("dummy");
    Log log;
    log.setEcho(false);
    auto out = MixerOutput::open(log);
    ASSERT_TRUE(out) << (log.lines().empty() ? "" : log.lines().back().text);
    const AudioClip jump = tone(0.05f), music = tone(0.05f);
    int a = 0, b = 0;
    out->play(&a, jump, 1, false);
    out->play(&b, music, 0.5f, true);
    EXPECT_TRUE(out->playing(&a));
    EXPECT_TRUE(out->playing(&b));
    EXPECT_EQ(Mix_Playing(-1), 2);
    out->stop(&b);
    EXPECT_FALSE(out->playing(&b));
    out->setListenerVolume(0);
    EXPECT_EQ(Mix_MasterVolume(-1), 0);
    out->setListenerVolume(0.5f);
    // SDL_mixer volumes run from 0 to 128, so 0.5 gives 64, and a duck volume of 0.5 on top gives
    // 128 × 0.5 × 0.5 = 32.
    EXPECT_EQ(Mix_MasterVolume(-1), 64);
    // The duck volume multiplies the listener volume and leaves it as it was.
    out->setDuckVolume(0.5f);
    EXPECT_EQ(Mix_MasterVolume(-1), 32);
    out->setListenerVolume(0);
    EXPECT_EQ(Mix_MasterVolume(-1), 0);
    out->setListenerVolume(1);
    EXPECT_EQ(Mix_MasterVolume(-1), 64);
    out->setDuckVolume(1);
    EXPECT_EQ(Mix_MasterVolume(-1), 128);
    // Playing again on the same source replaces its sound.
    out->stop(&a);
    // Both are loops, so neither can play out before the count: a second channel left running
    // would give 2.
    out->play(&a, jump, 1, true);
    out->play(&a, jump, 1, true);
    EXPECT_EQ(Mix_Playing(-1), 1);
    out->stopAll();
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST(MixerOutput, NoDeviceIsOneAudioLineAndNoOutput) {
    DriverScope scope("no-such-driver");
    Log log;
    log.setEcho(false);
    EXPECT_EQ(MixerOutput::open(log), nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(log.lines()[0].text.rfind("audio: ", 0), 0u) << log.lines()[0].text;
}
