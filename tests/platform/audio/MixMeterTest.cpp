#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/Audio.h"
#include "platform/audio/MixMeter.h"

using namespace tw;

namespace {

// A clip of `seconds` holding `level` in every sample.
AudioClip flat(const char* name, float level, double seconds) {
    AudioClip c;
    c.name = name;
    c.seconds = static_cast<float>(seconds);
    c.samples.assign(static_cast<std::size_t>(seconds * AudioSystem::kSampleRate), level);
    return c;
}

} // namespace

// What the device adds up: overlapping sounds times their volumes, a loop going round, a stopped or
// played-out sound no longer counting, the listener and duck volumes on the whole, and every sample
// above full scale counted.
TEST(MixMeter, AddsWhatSoundsTogetherAndKeepsTheLoudestMoment) {
    double now = 0;
    MixMeter meter([&] { return now; });
    const AudioClip music = flat("music", 0.25f, 0.5), thud = flat("thud", 0.6f, 0.1), yell = flat("yell", -0.5f, 0.2);
    int a = 0, b = 0, c = 0;
    meter.play(&a, music, 1, true);
    now = 0.2;
    meter.play(&b, thud, 0.5f, false); // 0.25 + 0.3
    now = 1.0;
    meter.catchUp();
    EXPECT_NEAR(meter.peak(), 0.55f, 1e-5);
    EXPECT_NEAR(meter.peakAt(), 0.2, 1e-3);
    EXPECT_EQ(meter.peakClips(), (std::vector<std::string>{"music", "thud"}));

    // The thud has played out; the yell's negative samples are heard against the music's positive ones.
    meter.play(&c, yell, 1, false);
    now = 1.1;
    meter.play(&b, yell, 1, false); // the same source again: its thud is long gone, now a second yell
    now = 1.2;
    meter.catchUp();
    EXPECT_NEAR(meter.peak(), 0.75f, 1e-5) << "-0.5 - 0.5 + 0.25, two yells over the music";
    EXPECT_EQ(meter.clippedSamples(), 0);

    meter.stop(&a);
    meter.stop(&b);
    meter.stop(&c);
    meter.play(&a, thud, 1, true);
    meter.play(&c, thud, 1, false); // 1.2 in the sum
    now = 1.25;
    meter.setDuckVolume(0.5f); // 0.6 from here on
    now = 1.3;
    meter.catchUp();
    EXPECT_NEAR(meter.peak(), 1.2f, 1e-5);
    EXPECT_NEAR(meter.peakDbfs(), 20 * std::log10(1.2), 1e-3);
    EXPECT_NEAR(static_cast<double>(meter.clippedSamples()), 0.05 * AudioSystem::kSampleRate, 2);
    const std::int64_t clipped = meter.clippedSamples();
    meter.stopAll();
    now = 2;
    meter.catchUp();
    EXPECT_EQ(meter.clippedSamples(), clipped) << "silence after stopAll";
}
