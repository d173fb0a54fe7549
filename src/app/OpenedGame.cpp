#include "app/OpenedGame.h"

#include "app/AllTypes.h"
#include "app/Modules.h"
#include "game/controller/StoreKeys.h"
#include "platform/core/Engine.h"
#include "platform/data/SceneLoader.h"
#include "platform/store/ProgressStore.h"

namespace tw {

std::unique_ptr<Engine> openedGame(const std::string& scenePath, std::uint32_t seed) {
    auto engine = std::make_unique<Engine>(EngineConfig{.seed = seed, .echoLog = false});
    registerAllTypes(engine->registry());
    AppOptions options;
    options.storePath = ":memory:";
    installModules(*engine, options);
    auto& store = engine->module<ProgressStore>();
    store.setInt(keys::Round, 1);
    store.setInt(keys::Round2, 1);
    loadSceneFile(*engine, scenePath);
    return engine;
}

} // namespace tw
