// The loudness of the scene's own tunes, as synthesised: the launch jingle sits within 3 dB RMS of every
// landscape's run music, so the first notes a player hears do not blare over what follows, and no run
// tune is made of hard-edged waves.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <stdexcept>
#include <string>

#include "platform/audio/Audio.h"
#include "platform/audio/ClipSynth.h"
#include "platform/data/SceneLoader.h"

using namespace tw;

namespace {

// The clips of every file of the real scene, by name.
std::map<std::string, Json> sceneClips() {
    std::map<std::string, Json> clips;
    for (const SceneFile& f : readSceneFile(std::string(TW_SOURCE_DIR) + "/content/scenes/main.json").files)
        if (f.root.contains("clips"))
            for (const auto& [name, params] : f.root["clips"].items()) clips[name] = params;
    return clips;
}

// RMS level of a whole clip, rests included, in dB below full scale.
double rmsDb(const AudioClip& clip) {
    double sum = 0;
    for (float s : clip.samples) sum += static_cast<double>(s) * s;
    return 10 * std::log10(sum / static_cast<double>(clip.samples.size()));
}

// How much of a clip's energy lies in its sharp edges: the RMS of the step from one sample to the next
// over the RMS of the samples, in dB. A square wave's jumps score high, a triangle's corners low.
double edgeDb(const AudioClip& clip) {
    double steps = 0, sum = 0;
    for (std::size_t i = 1; i < clip.samples.size(); ++i) {
        const double d = clip.samples[i] - clip.samples[i - 1];
        steps += d * d;
        sum += static_cast<double>(clip.samples[i]) * clip.samples[i];
    }
    return 10 * std::log10(steps / sum);
}

} // namespace

TEST(SceneLevels, TheLaunchJingleIsWithinThreeDecibelsOfEveryRunTuneAndNoTuneIsHarsh) {
    const auto clips = sceneClips();
    auto clip = [&](const std::string& name) {
        auto it = clips.find(name);
        if (it == clips.end()) throw std::runtime_error("no clip " + name);
        return synthesiseClip(name, it->second, AudioSystem::kSampleRate);
    };
    const double jingle = rmsDb(*clip("ui_menu_jingle"));
    for (const char* tune : {"run_hills", "run_sea", "run_night", "run_desert"}) {
        const auto run = clip(tune);
        EXPECT_LE(std::fabs(jingle - rmsDb(*run)), 3.0)
            << "jingle " << jingle << " dB, " << tune << " " << rmsDb(*run) << " dB";
        // A square-wave tune scores about -9 dB here, the triangles and the sine -13 dB and below.
        EXPECT_LE(edgeDb(*run), -12.0) << tune;
    }
}
