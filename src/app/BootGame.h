#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tw {

class Engine;
struct Replay;

// Everything decided about a game before its first frame. The desktop program, the page, the server's
// replay check, the tests, the benchmarks and the fuzzers all start the game through bootGame: the seed
// and the platform are decided here and kept by the engine (Engine::seed(), Engine::platform()).
struct GameSetup {
    bool headless = true;          // no window: no clipboard or browser is reached, store commits are paced
    bool echoLog = true;           // the engine's log also goes to stderr
    bool echoProblemsOnly = false; // ... its warnings and errors only (a window's terminal)
    std::string scenePath{};       // content/scenes/main.json of the source tree when empty
    std::string settingsPath{};    // content/settings.json of the source tree when empty
    std::string storePath{};       // ProgressStore::defaultPath() when empty; ":memory:" keeps nothing
    std::string platform = "standalone";
    std::uint32_t seed = 1;
    bool loadScene = true; // false: the caller builds a scene of its own
    // Runs once every module is in, before the scene is built (store values, a sound output, ...).
    std::function<void(Engine&)> beforeScene{};
    // Builds the scene instead of reading scenePath (a scene parsed once and built many times).
    std::function<void(Engine&)> sceneBuilder{};

    // A replay's run: its seed and platform.
    GameSetup& replaying(const Replay& replay);
};

// A new engine with every type registered and every module installed, then the scene built. Bad settings,
// store or scene files throw DataError before anything runs.
std::unique_ptr<Engine> bootGame(const GameSetup& setup);

// The source tree's content/scenes/main.json and content/settings.json.
std::string sourceScenePath();
std::string sourceSettingsPath();

} // namespace tw
