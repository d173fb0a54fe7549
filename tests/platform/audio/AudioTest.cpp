/*
 * Checks how clips are synthesised from JSON parameters and how audio sources drive an output. The
 * synthesis tests look at samples and at error messages. The source tests load a small scene with
 * a short beep and a looping tune, and install an output that writes each call into a list of
 * strings. They then step frames and compare that list with the state the sources report. The
 * order of setup matters: types are registered and the audio modules installed before a scene is
 * loaded, and the recording output is in place before a source can play on awake.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/Audio.h"
#include "platform/audio/ClipSynth.h"
#include "platform/audio/Types.h"
#include "platform/core/Engine.h"
#include "platform/data/SceneLoader.h"

using namespace tw;

namespace {

// Remembers what it was asked to do.
struct RecordingOutput : AudioOutput {
    // Not owned: the vector must live as long as this output, which writes to it on every call.
    std::vector<std::string>* calls;
    explicit RecordingOutput(std::vector<std::string>* c) : calls(c) {}
    // Only the clip's name and the loop flag are kept, so expected lists don't depend on the
    // source or the number passed.
    void play(const void*, const AudioClip& clip, float, bool loop) override {
        calls->push_back("play " + clip.name + (loop ? " loop" : ""));
    }
    void stop(const void*) override { calls->push_back("stop"); }
    void stopAll() override { calls->push_back("stopAll"); }
    void setListenerVolume(float v) override { calls->push_back("volume " + formatNumber(v)); }
    void setDuckVolume(float v) override { calls->push_back("duck " + formatNumber(v)); }
};

// Looks at samples in [from, to). Zero counts as not negative, so a wave passing through 0 gives
// one change, and silence gives none.
int signChanges(const std::vector<float>& s, std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
    return n;
}

TEST(ClipSynth, ParametersGiveTheLengthTheSweepTheVolumeAndTheNotes) {
    const int rate = AudioSystem::kSampleRate;
    // With attack and release at 0 nothing softens the ends, so the square wave reaches exactly
    // 0.4 and −0.4.
    auto sweep = synthesiseClip("jump", Json::parse(R"({ "wave": "square", "from": 200, "to": 800, "seconds": 1,
                                                        "volume": 0.4, "attack": 0, "release": 0 })"),
                                rate);
    EXPECT_EQ(sweep->name, "jump");
    EXPECT_FLOAT_EQ(sweep->seconds, 1.0f);
    ASSERT_EQ(sweep->samples.size(), static_cast<std::size_t>(rate));
    const auto [lo, hi] = std::minmax_element(sweep->samples.begin(), sweep->samples.end());
    EXPECT_FLOAT_EQ(*hi, 0.4f);
    EXPECT_FLOAT_EQ(*lo, -0.4f);
    // Rising pitch: the last tenth crosses zero about four times as often as the first.
    const std::size_t tenth = rate / 10;
    // Both stretches have the same length, so the ratio of their sign changes is the ratio of
    // their average pitches. The first tenth climbs from 200 to about 260, an average of 230.
    const int early = signChanges(sweep->samples, 0, tenth), late = signChanges(sweep->samples, 9 * tenth, 10 * tenth);
    EXPECT_NEAR(late / static_cast<double>(early), (780.0 / 230.0), 0.3);

    auto tune = synthesiseClip(
        "music", Json::parse(R"({ "wave": "triangle", "notes": [[262, 0.25], [0, 0.5], [330, 0.25]] })"), rate);
    // No length is given: it is the sum of the notes, 0.25 + 0.5 + 0.25.
    EXPECT_FLOAT_EQ(tune->seconds, 1.0f);
    // The rest runs from a quarter to three quarters of the clip. Ten samples are skipped at each
    // end, so the exact sample where a note begins or ends doesn't matter.
    EXPECT_TRUE(std::all_of(tune->samples.begin() + rate / 4 + 10, tune->samples.begin() + 3 * rate / 4 - 10,
                            [](float v) { return v == 0.0f; }))
        << "a rest is silent";
    auto envelope =
        synthesiseClip("e", Json::parse(R"({ "from": 440, "seconds": 0.5, "attack": 0.1, "release": 0.1 })"), rate);
    EXPECT_EQ(envelope->samples.front(), 0.0f);
    EXPECT_LT(std::abs(envelope->samples.back()), 0.01f);
}

TEST(ClipSynth, BadParametersSayWhichClipAndParameter) {
    Engine engine{{.echoLog = false}};
    registerAudioTypes(engine.registry());
    installAudioModules(engine);
    struct Case {
        const char* clip;
        const char* message;
    };
    // Each message starts with the file and the JSON path of the bad value. Only the start is
    // compared, so the rest of the wording may change.
    const Case cases[] = {
        {R"({ "wave": "saw", "seconds": 1 })", "main.json: /clips/beep/wave: expected \"sine\""},
        {R"({ "from": 440 })", "main.json: /clips/beep/seconds: missing"},
        {R"({ "seconds": 500 })", "main.json: /clips/beep/seconds: 500 is outside"},
        {R"({ "seconds": 1, "volume": 2 })", "main.json: /clips/beep/volume: 2 is outside 0 to 1"},
        {R"({ "seconds": 1, "notes": [[440, 1]] })", "main.json: /clips/beep/notes: a clip has either notes"},
        {R"({ "notes": [[440]] })", "main.json: /clips/beep/notes/0: expected [frequency, seconds]"},
        {R"({ "seconds": 1, "pitch": 3 })", "main.json: /clips/beep/pitch: unknown clip parameter"},
        {R"("beep")", "main.json: /clips/beep: expected an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        try {
            loadSceneText(engine, "main.json", std::string(R"({ "clips": { "beep": )") + c.clip + "} }");
            // Unlike FAIL, this doesn't leave the test, so the remaining cases still run.
            ADD_FAILURE() << "loaded";
        } catch (const DataError& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with(c.message)) << e.what();
        }
    }
}

struct Sources : ::testing::Test {
    std::vector<std::string> calls; // outlives the engine, which stops everything when it goes
    Engine engine{{.echoLog = false}};
    Sources() {
        registerAudioTypes(engine.registry());
        installAudioModules(engine);
        // Set before the scene is loaded, so that the radio's play on awake is recorded too.
        engine.module<AudioSystem>().setOutput(std::make_unique<RecordingOutput>(&calls));
        loadSceneText(engine, "main.json", R"({
          "clips": { "beep": { "from": 440, "seconds": 0.5 }, "music": { "notes": [[262, 1]] } },
          "objects": [ { "name": "Speaker", "components": [ { "type": "AudioSource", "clip": "beep" } ] },
                       { "name": "Radio", "components": [ { "type": "AudioSource", "clip": "music", "loop": true, "playOnAwake": true } ] } ] })");
    }
    // The path must name an existing object with an AudioSource, since neither pointer is checked.
    AudioSource& source(const char* path) { return *engine.scene().findByPath(path)->getComponent<AudioSource>(); }
};

TEST_F(Sources, IsPlayingFollowsTheUnscaledClockSoTimeScaleZeroStillEndsASound) {
    AudioSource& s = source("/Speaker");
    EXPECT_FALSE(s.isPlaying());
    // Game time stands still from here on, so only the unscaled clock can end the sound.
    engine.time().setTimeScale(0);
    s.play();
    EXPECT_TRUE(s.isPlaying());
    for (int i = 0; i < 24; ++i) engine.frame(0.02);
    EXPECT_TRUE(s.isPlaying()); // 0.48 s
    engine.frame(0.02);
    EXPECT_FALSE(s.isPlaying()); // 0.5 s: done

    s.play();
    engine.frame(0.4);
    // 0.8 s pass in total, longer than the 0.5 s clip, so it can still be playing afterwards only
    // because this call started it over.
    s.play(); // from the start again
    engine.frame(0.4);
    EXPECT_TRUE(s.isPlaying());
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "play beep"), 3);
}

TEST_F(Sources, ALoopPlaysUntilStoppedAndASourceOnAHiddenObjectIsSilent) {
    AudioSource& radio = source("/Radio");
    EXPECT_TRUE(radio.isPlaying()) << "play on awake";
    EXPECT_NE(std::find(calls.begin(), calls.end(), "play music loop"), calls.end());
    // Five seconds, several times the length of the one-second tune.
    for (int i = 0; i < 10; ++i) engine.frame(0.5);
    EXPECT_TRUE(radio.isPlaying());
    // The output goes quiet with it (the menu's tune under a run) and plays the loop again once shown;
    // a short sound on a hidden object plays out.
    source("/Speaker").play();
    // Cleared after the speaker has started, so the list holds only what hiding and showing cause.
    calls.clear();
    engine.scene().findByPath("/Radio")->setActive(false);
    engine.scene().findByPath("/Speaker")->setActive(false);
    EXPECT_FALSE(radio.isPlaying());
    // The source reports silence at once, but the output hears of it during a frame. The second
    // frame shows that the stop is sent once and not repeated while the object stays hidden.
    engine.frame(0.02);
    engine.frame(0.02);
    EXPECT_EQ(calls, std::vector<std::string>{"stop"});
    engine.scene().findByPath("/Radio")->setActive(true);
    engine.frame(0.02);
    engine.frame(0.02);
    EXPECT_EQ(calls, (std::vector<std::string>{"stop", "play music loop"}));
    EXPECT_TRUE(radio.isPlaying());
    // Stopped before it is hidden, so showing the object again must not be taken as a reason to
    // restart the loop.
    radio.stop();
    engine.scene().findByPath("/Radio")->setActive(false);
    engine.frame(0.02);
    engine.scene().findByPath("/Radio")->setActive(true);
    engine.frame(0.02);
    EXPECT_EQ(calls.back(), "stop") << "a stopped loop stays stopped";
    engine.scene().findByPath("/Speaker")->setActive(true);

    AudioSource& s = source("/Speaker");
    s.setClip({});
    s.play();
    EXPECT_FALSE(s.isPlaying()) << "nothing to play";
}

TEST_F(Sources, AnOutputSetLaterGetsTheLoopsThatPlayAndAreHeard) {
    // The page opens its sound device only at the first touch: the menu's tune, playing since the start,
    // goes on it; a short sound already played does not, nor a loop that is hidden or stopped.
    AudioSystem& audio = engine.module<AudioSystem>();
    // What a new output is told even when no loop is heard: the current listener and duck volumes.
    const std::vector<std::string> installed{"volume 1", "duck 1"};
    std::vector<std::string> first, hidden, stopped;
    source("/Speaker").play();
    // The half-second beep is still sounding when the output is set, so it is missing from the
    // list because it is not a loop, not because it has ended.
    engine.frame(0.1);
    audio.setOutput(std::make_unique<RecordingOutput>(&first));
    EXPECT_EQ(first, (std::vector<std::string>{"volume 1", "duck 1", "play music loop"}));

    engine.scene().findByPath("/Radio")->setActive(false);
    // The frame lets the system notice the hidden object while the old output is still installed,
    // so the stop goes there and the new one begins with the two volumes alone.
    engine.frame(0.02);
    audio.setOutput(std::make_unique<RecordingOutput>(&hidden));
    EXPECT_EQ(hidden, installed);
    engine.scene().findByPath("/Radio")->setActive(true);
    engine.frame(0.02);
    EXPECT_EQ(hidden.back(), "play music loop") << "shown again";

    source("/Radio").stop();
    audio.setOutput(std::make_unique<RecordingOutput>(&stopped));
    EXPECT_EQ(stopped, installed);
    audio.setOutput(std::make_unique<RecordingOutput>(&calls)); // the fixture's outlives the engine
}

TEST_F(Sources, TheListenerVolumeStaysBetweenZeroAndOneAndClipNamesAreChecked) {
    AudioSystem& audio = engine.module<AudioSystem>();
    audio.setListenerVolume(0);
    EXPECT_EQ(audio.listenerVolume(), 0.0f);
    // Out of range values are clamped, and the output gets the clamped one.
    audio.setListenerVolume(3);
    EXPECT_EQ(audio.listenerVolume(), 1.0f);
    EXPECT_EQ(calls.back(), "volume 1");
    try {
        loadSceneText(
            engine, "main.json",
            R"({ "objects": [ { "name": "S", "components": [ { "type": "AudioSource", "clip": "boom" } ] } ] })");
        FAIL() << "loaded";
    } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find("unknown clip 'boom'"), std::string::npos) << e.what();
    }
}

} // namespace

TEST_F(Sources, AReloadKeepsClipsWhoseParametersDidNotChangeAndRemakesTheOthers) {
    AudioSystem& audio = engine.module<AudioSystem>();
    const AudioClip* beep = audio.findClip("beep");
    // A copy, because the clip itself is replaced when the pitch changes further down. The old
    // pointer must not be used after that load.
    const std::vector<float> beepSamples = beep->sound();
    // Only asks for the reload, which the next frame carries out.
    engine.requestReload();
    engine.frame(0.1);
    EXPECT_EQ(audio.findClip("beep"), beep) << "same parameters: the same clip, not made again";
    // The source is looked up by path again, as the reload builds the scene's objects anew.
    EXPECT_EQ(source("/Speaker").clip.clip, beep);
    // This scene names only the beep, at twice the pitch, so it tests a changed clip and a dropped
    // one together.
    loadSceneText(engine, "main.json", R"({ "clips": { "beep": { "from": 880, "seconds": 0.5 } } })");
    ASSERT_NE(audio.findClip("beep"), nullptr);
    EXPECT_NE(audio.findClip("beep")->sound(), beepSamples) << "new parameters: a new sound";
    EXPECT_EQ(audio.findClip("music"), nullptr) << "a clip the new scene does not name is gone";
}

// Paused (time scale 0) or out of focus, the sound fades down to the duck volume over its fade time and
// comes back after; the listener volume keeps what the music switch set all along.
TEST_F(Sources, TheSoundDucksWhilePausedOrUnfocusedAndTheListenerVolumeStays) {
    AudioSystem& audio = engine.module<AudioSystem>();
    auto framesFor = [&](double seconds) {
        // Rounded, because a product such as 2.9999 would otherwise lose a frame when cut to an
        // integer.
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 60)); ++i) engine.frame(1.0 / 60);
    };
    framesFor(1);
    EXPECT_EQ(audio.duckVolume(), 1.0f);
    // A reduced volume is written as "duck 0" and a fraction, so a count of 0 means that no fade
    // began at normal speed.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.starts_with("duck 0"); }),
              0);

    engine.time().setTimeScale(0);
    // Halfway through the fade the volume must lie strictly between the two ends, which a sudden
    // jump would fail.
    framesFor(AudioSystem::kDuckSeconds / 2);
    EXPECT_GT(audio.duckVolume(), AudioSystem::kDuckVolume);
    EXPECT_LT(audio.duckVolume(), 1.0f);
    // The extra 0.05 s is three frames, enough for the fade to end despite rounding.
    framesFor(AudioSystem::kDuckSeconds / 2 + 0.05);
    EXPECT_FLOAT_EQ(audio.duckVolume(), AudioSystem::kDuckVolume);
    EXPECT_EQ(calls.back(), "duck " + formatNumber(AudioSystem::kDuckVolume));
    EXPECT_EQ(audio.listenerVolume(), 1.0f);
    engine.time().setTimeScale(1);
    framesFor(AudioSystem::kDuckSeconds + 0.05);
    EXPECT_EQ(audio.duckVolume(), 1.0f);
    EXPECT_EQ(calls.back(), "duck 1");

    // The music switched off stays off through a duck and after it.
    audio.setListenerVolume(0);
    // The time scale is 1 again here, so losing focus is enough to duck the sound without a pause.
    audio.setFocused(false);
    framesFor(AudioSystem::kDuckSeconds + 0.05);
    EXPECT_FLOAT_EQ(audio.duckVolume(), AudioSystem::kDuckVolume);
    EXPECT_EQ(audio.listenerVolume(), 0.0f);
    audio.setFocused(true);
    framesFor(AudioSystem::kDuckSeconds + 0.05);
    EXPECT_EQ(audio.duckVolume(), 1.0f);
    EXPECT_EQ(audio.listenerVolume(), 0.0f);
    // Slowed (the loss's time scale 0.1) is not paused.
    engine.time().setTimeScale(0.1f);
    framesFor(0.5);
    EXPECT_EQ(audio.duckVolume(), 1.0f);
}

// No output is installed here, so the clip plays on the default one, which never asks for samples.
// The clip's length comes from its parameters alone, and the samples are made by the first call to
// sound(). That call comes last, because the check for empty samples would fail after it.
TEST(ClipSynth, AClipIsMadeOnlyWhenAnOutputAsksForItsSound) {
    Engine engine{{.echoLog = false}};
    registerAudioTypes(engine.registry());
    installAudioModules(engine);
    loadSceneText(engine, "main.json", R"({ "clips": { "beep": { "from": 440, "seconds": 0.5 } },
      "objects": [ { "name": "S", "components": [ { "type": "AudioSource", "clip": "beep", "playOnAwake": true } ] } ] })");
    const AudioClip* beep = engine.module<AudioSystem>().findClip("beep");
    ASSERT_NE(beep, nullptr);
    EXPECT_FLOAT_EQ(beep->seconds, 0.5f) << "the length is known at load";
    EXPECT_TRUE(beep->samples.empty()) << "played on the silent output: nothing made";
    // synthesiseClip fills the samples at once, which gives the reference for the clip made late.
    const auto eager =
        synthesiseClip("beep", Json::parse(R"({ "from": 440, "seconds": 0.5 })"), AudioSystem::kSampleRate);
    EXPECT_EQ(beep->sound(), eager->samples) << "made on first use, the same sound";
}
