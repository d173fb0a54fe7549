/*
 * Adds the progress store to the engine and opens it immediately, at the default path when the
 * options name none.
 */
#include "platform/app/Modules.h"

#include "platform/core/Engine.h"
#include "platform/store/ProgressStore.h"

namespace tw {

void installModules(Engine& engine, const AppOptions& options) {
    auto& store = engine.addModule(std::make_unique<ProgressStore>(engine.log()));
    store.open(options.storePath.empty() ? ProgressStore::defaultPath() : options.storePath);
}

} // namespace tw
