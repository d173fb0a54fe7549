#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/audio/Audio.h"
#include "platform/audio/ClipSynth.h"

// Every sound the scene files make stays below -1 dBFS: one clip at full scale clips as soon as another
// plays with it, and the loudest ones are the loss and the crate's thud, heard together.
TEST(ContentClips, EveryClipPeaksBelowMinusOneDbfs) {
    namespace fs = std::filesystem;
    int clips = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(TW_SOURCE_DIR) / "content" / "scenes")) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        const nlohmann::json scene = nlohmann::json::parse(in);
        if (!scene.contains("clips")) continue;
        for (const auto& [name, params] : scene["clips"].items()) {
            SCOPED_TRACE(entry.path().filename().string() + ": " + name);
            const auto clip = tw::synthesiseClip(name, params, tw::AudioSystem::kSampleRate);
            float peak = 0;
            for (float s : clip->sound()) peak = std::max(peak, std::fabs(s));
            ASSERT_GT(peak, 0.0f) << "silent";
            EXPECT_LE(20 * std::log10(peak), -1.0);
            ++clips;
        }
    }
    EXPECT_GT(clips, 0) << "the scene files were not found";
}
