#include "platform/web/BrowserStorage.h"

#include <emscripten.h>
#include <sqlite3.h>

#include "platform/core/Log.h"
#include "platform/store/ProgressStore.h"
#include "platform/store/StoreLock.h"

extern "C" void tw_storage_loaded(int ok);

namespace tw {

namespace {
struct State {
    Log* log = nullptr;
    std::function<void()> ready;
    bool memoryOnly = false;
    bool held = false; // this tab has the folder
    bool syncing = false;
    bool again = false;     // a commit came while a write was under way
    bool failing = false;   // the last write failed: said once until one succeeds
    std::uint64_t seen = 0; // the database's changes at the last write
    double folderTime = 0;  // the folder's own time then: a file made, renamed or removed in it moves it
};
State state;

void startWrite() {
    state.syncing = true;
    state.again = false;
    // JavaScript inside: clang-format would break it.
    // clang-format off
    EM_ASM({
        FS.syncfs(false, function(err) { Module._tw_storage_written(err ? 0 : 1); });
    });
    // clang-format on
}

void load() {
    // clang-format off
    const int mounted = EM_ASM_INT({
        try { FS.mkdir(UTF8ToString($0)); } catch (e) {}
        try {
            if (typeof indexedDB === 'undefined' || !indexedDB) return 0;
            FS.mount(IDBFS, {}, UTF8ToString($0));
            FS.syncfs(true, function(err) { Module._tw_storage_loaded(err ? 0 : 1); });
            return 1;
        } catch (e) {
            return 0;
        }
    }, BrowserStorage::kFolder);
    // clang-format on
    if (!mounted) tw_storage_loaded(0);
}
} // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void tw_storage_loaded(int ok) {
    if (!ok) {
        state.memoryOnly = true;
        state.held = true; // a tab that keeps nothing cannot undo another's progress
        if (state.log)
            state.log->write("store: the browser's storage cannot be read; progress is kept for this visit only");
    }
    if (auto ready = std::move(state.ready)) ready();
}

EMSCRIPTEN_KEEPALIVE void tw_storage_written(int ok) {
    state.syncing = false;
    if (!ok && !state.failing && state.log)
        state.log->write("store: cannot write the browser's storage; progress is kept for this visit only");
    state.failing = !ok;
    if (state.again) startWrite();
}

// The tab's hold: 1 held, 0 another tab has it (asked again, to come when that one goes), -1 no Web Locks.
EMSCRIPTEN_KEEPALIVE void tw_storage_hold(int outcome) {
    if (outcome < 0 && state.log)
        state.log->write("store: this browser has no Web Locks, so another tab of the game is not seen: two tabs "
                         "open at once may undo each other's progress");
    state.held = outcome != 0;
    load();
}

// The tab that had the folder has gone and this one holds it now: the folder is read again (what that tab
// wrote since this one started), and the store takes the file at its next try.
EMSCRIPTEN_KEEPALIVE void tw_storage_handed_over() {
    if (state.memoryOnly) {
        state.held = true;
        return;
    }
    // clang-format off
    EM_ASM({
        FS.syncfs(true, function(err) { Module._tw_storage_reread(err ? 0 : 1); });
    });
    // clang-format on
}

EMSCRIPTEN_KEEPALIVE void tw_storage_reread(int ok) {
    if (!ok && state.log)
        state.log->write("store: the browser's storage cannot be read again; this tab keeps its progress in memory");
    state.held = ok != 0;
}
}

void BrowserStorage::mount(Log& log, std::function<void()> ready) {
    state.log = &log;
    state.ready = std::move(ready);
    StoreLock::setOuterHold([] { return state.held; });
    // The hold lasts as long as the page: its promise never settles. A tab that did not get it queues for it.
    // clang-format off
    EM_ASM({
        var name = UTF8ToString($0);
        if (typeof navigator === 'undefined' || !navigator.locks || !navigator.locks.request) {
            Module._tw_storage_hold(-1);
            return;
        }
        var forEver = function() { return new Promise(function() {}); };
        navigator.locks.request(name, {ifAvailable: true}, function(lock) {
            if (lock) {
                Module._tw_storage_hold(1);
                return forEver();
            }
            Module._tw_storage_hold(0);
            navigator.locks.request(name, function() {
                Module._tw_storage_handed_over();
                return forEver();
            });
        }).catch(function() { Module._tw_storage_hold(-1); });
    }, kLockName);
    // clang-format on
}

void BrowserStorage::afterFrame(ProgressStore& store) {
    // A tab without the hold writes nothing back: its copy of the folder is older than the holder's.
    if (state.memoryOnly || !state.held || store.inUseElsewhere()) return;
    sqlite3* db = store.database().handle();
    const std::uint64_t changes =
        store.statementsExecuted() + (db ? static_cast<std::uint64_t>(sqlite3_total_changes(db)) : 0);
    // clang-format off
    const double folderTime = EM_ASM_DOUBLE({
        try { return FS.lookupPath(UTF8ToString($0)).node.timestamp; } catch (e) { return 0; }
    }, kFolder);
    // clang-format on
    if (changes == state.seen && folderTime == state.folderTime) return;
    state.seen = changes;
    state.folderTime = folderTime;
    if (state.syncing) state.again = true;
    else startWrite();
}

bool BrowserStorage::memoryOnly() { return state.memoryOnly; }

bool BrowserStorage::held() { return state.held; }

} // namespace tw
