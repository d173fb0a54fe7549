#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace tw {

class Log;
class ProgressStore;

// Keeps the progress file in the browser's IndexedDB: the folder kFolder lives on Emscripten's IDBFS,
// read in once before the game starts and written back after every frame in which the store committed.
// Without IndexedDB (a private window, storage refused) the folder stays in memory for the visit, after
// one "store: " line in the console; the game runs on either way.
class BrowserStorage {
public:
    static constexpr const char* kFolder = "/save";
    static constexpr const char* kStoreFile = "/save/progress.db";

    // Mounts the folder and loads it; `ready` runs once that has finished (or failed), from the browser's
    // event loop. One storage per page.
    static void mount(Log& log, std::function<void()> ready);
    // After each frame: writes the folder back when the store ran statements since the last call.
    static void afterFrame(const ProgressStore& store);
    // True while the folder is only in memory.
    static bool memoryOnly();
};

} // namespace tw
