#pragma once
#include <cstdint>
#include <string>

namespace tw {

class Engine;

// What the command line decides about the engine's modules.
struct AppOptions {
    bool headless = true;
    std::string scenePath;    // content/scenes/main.json by default
    std::string settingsPath; // content/settings.json by default
    std::string storePath;    // ProgressStore::defaultPath() by default; ":memory:" for tests
    std::string platform = "standalone";
    std::uint32_t seed = 1;
};

// Installs every platform module into a new engine (store, settings, input, audio, physics, UI, services,
// render). Each module's owner adds its lines here.
void installModules(Engine& engine, const AppOptions& options);

} // namespace tw
