#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/OpenedGame.h"
#include "game/player/Autopilot.h"
#include "platform/audio/Audio.h"
#include "platform/audio/ClipSynth.h"
#include "platform/audio/MixMeter.h"
#include "platform/core/Engine.h"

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

// What the device adds up stays below -1 dBFS too, while the autopilot plays each landscape for three
// minutes from the menu: two crates landing together, two monsters roaring, a yell over a jump, all
// over the landscape's tune (bench_mix_peaks prints the figures for longer runs and other seeds).
TEST(ContentClips, TheWholeMixStaysBelowMinusOneDbfsWhileEachLandscapeIsPlayed) {
    for (std::uint32_t seed : {1u, 2u})
        for (int landscape = 1; landscape <= 4; ++landscape) {
            SCOPED_TRACE("landscape " + std::to_string(landscape) + ", seed " + std::to_string(seed));
            const auto game = tw::openedGame(std::string(TW_SOURCE_DIR) + "/content/scenes/main.json", seed);
            tw::Engine& engine = *game;
            auto owned = std::make_unique<tw::MixMeter>([&engine] { return engine.time().unscaledTime(); });
            tw::MixMeter& meter = *owned;
            engine.module<tw::AudioSystem>().setOutput(std::move(owned));
            tw::Autopilot& pilot = tw::Autopilot::install(engine, {.landscape = landscape});
            for (int i = 0; i < 3 * 60 * 60; ++i) engine.frame(1.0 / 60);
            meter.catchUp();
            ASSERT_GT(pilot.runsStarted(), 0);
            std::string clips;
            for (const std::string& c : meter.peakClips()) clips += " " + c;
            EXPECT_LE(meter.peakDbfs(), -1.0) << "at " << meter.peakAt() << " s:" << clips;
            EXPECT_GT(meter.peakDbfs(), -12.0) << "the tune is heard";
        }
}
