#include "platform/web/BrowserStorage.h"

#include <emscripten.h>

#include "platform/core/Log.h"
#include "platform/store/ProgressStore.h"

namespace tw {

namespace {
struct State {
    Log* log = nullptr;
    std::function<void()> ready;
    bool memoryOnly = false;
    bool syncing = false;
    bool again = false;     // a commit came while a write was under way
    bool failing = false;   // the last write failed: said once until one succeeds
    std::uint64_t seen = 0; // the store's statement count at the last write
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
} // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void tw_storage_loaded(int ok) {
    if (!ok) {
        state.memoryOnly = true;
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
}

void BrowserStorage::mount(Log& log, std::function<void()> ready) {
    state.log = &log;
    state.ready = std::move(ready);
    // JavaScript inside: clang-format would break it.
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
    }, kFolder);
    // clang-format on
    if (!mounted) tw_storage_loaded(0);
}

void BrowserStorage::afterFrame(const ProgressStore& store) {
    if (state.memoryOnly || store.statementsExecuted() == state.seen) return;
    state.seen = store.statementsExecuted();
    if (state.syncing) state.again = true;
    else startWrite();
}

bool BrowserStorage::memoryOnly() { return state.memoryOnly; }

} // namespace tw
