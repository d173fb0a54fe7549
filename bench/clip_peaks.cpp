// The loudest sample of every clip the scene files define, in dBFS (0 is full scale): the table the
// mixing of the game's sounds is checked against. Nothing may come above -1 dBFS.
// Usage: bench_clip_peaks [SCENE_DIR]  (default: the folder of content/scenes/main.json)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "app/ContentPaths.h"
#include "platform/audio/Audio.h"
#include "platform/audio/ClipSynth.h"

int main(int argc, char** argv) {
    try {
        namespace fs = std::filesystem;
        const fs::path dir =
            argc > 1 ? fs::path(argv[1]) : fs::path(tw::findContentFile("content/scenes/main.json")).parent_path();
        std::map<std::string, float> peaks;
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().extension() != ".json") continue;
            std::ifstream in(entry.path());
            const nlohmann::json scene = nlohmann::json::parse(in);
            if (!scene.contains("clips")) continue;
            for (const auto& [name, params] : scene["clips"].items()) {
                const auto clip = tw::synthesiseClip(name, params, tw::AudioSystem::kSampleRate);
                float peak = 0;
                for (float s : clip->sound()) peak = std::max(peak, std::fabs(s));
                peaks[name] = peak;
            }
        }
        std::printf("%-18s %10s\n", "clip", "peak dBFS");
        bool over = false;
        for (const auto& [name, peak] : peaks) {
            const double db = peak > 0 ? 20 * std::log10(peak) : -200;
            over = over || db > -1;
            std::printf("%-18s %10.2f%s\n", name.c_str(), db, db > -1 ? "  above -1 dBFS" : "");
        }
        return over ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "clip_peaks: %s\n", e.what());
        return 2;
    }
}
