#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace tw {

class Log;
class ProgressStore;

// Keeps the progress file in the browser's IndexedDB: the folder kFolder lives on Emscripten's IDBFS,
// read in once before the game starts and written back after every frame in which its database changed.
// Without IndexedDB (a private window, storage refused) the folder stays in memory for the visit, after
// one "store: " line in the console; the game runs on either way.
//
// One tab of an origin holds the folder at a time (a Web Lock, kLockName): a second tab's store is "in use
// elsewhere" (StoreLock's outer hold), so it keeps its session in memory and shows the notice the desktop
// shows for a second game; once the first tab has gone, it reads the folder again and the store takes the
// file, writing only what it changed. A browser without Web Locks is said so in one line and every tab
// holds the folder, as before.
class BrowserStorage {
public:
    static constexpr const char* kFolder = "/save";
    static constexpr const char* kStoreFile = "/save/progress.db";
    static constexpr const char* kLockName = "tumbleway-store /save";

    // Takes the hold, mounts the folder and loads it; `ready` runs once that has finished (or failed), from
    // the browser's event loop. One storage per page.
    static void mount(Log& log, std::function<void()> ready);
    // After each frame: writes the folder back when the store's database or the folder (a file made or
    // replaced in it: the online token) changed since the last call.
    static void afterFrame(ProgressStore& store);
    // True while the folder is only in memory.
    static bool memoryOnly();
    // True while this tab holds the folder.
    static bool held();
};

} // namespace tw
