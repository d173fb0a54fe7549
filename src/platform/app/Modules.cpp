#include "platform/app/Modules.h"

#include "platform/core/Engine.h"

namespace tw {

void installModules(Engine& engine, const AppOptions& options) {
    (void)engine;
    (void)options;
}

} // namespace tw
