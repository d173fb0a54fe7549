/*
 * Builds a ready engine from a GameSetup: types, then modules, then the caller's hook, then the
 * scene. Each step relies on the ones before it, and the caller owns the result.
 */
#include "app/BootGame.h"

#include "app/AllTypes.h"
#include "app/Modules.h"
#include "platform/core/Engine.h"
#include "platform/data/SceneLoader.h"
#include "platform/replay/ReplayFile.h"

namespace tw {

std::string sourceScenePath() { return std::string(TW_SOURCE_DIR) + "/content/scenes/main.json"; }
std::string sourceSettingsPath() { return std::string(TW_SOURCE_DIR) + "/content/settings.json"; }

GameSetup& GameSetup::replaying(const Replay& replay) {
    // Only the seed and platform are taken; the recorded start values are applied by other code.
    seed = replay.seed;
    platform = replay.platform;
    return *this;
}

std::unique_ptr<Engine> bootGame(const GameSetup& setup) {
    auto engine = std::make_unique<Engine>(
        EngineConfig{.seed = setup.seed, .echoLog = setup.echoLog, .platform = setup.platform});
    // Set before the modules go in, so their messages are filtered too.
    if (setup.echoProblemsOnly) engine->log().setEchoProblemsOnly(true);
    registerAllTypes(engine->registry());
    installModules(*engine, setup);
    if (setup.beforeScene) setup.beforeScene(*engine);
    // A scene builder wins over loadScene: it runs even when loadScene is false, and scenePath is
    // then not read.
    if (setup.sceneBuilder) {
        engine->setSceneBuilder(setup.sceneBuilder);
        engine->loadScene();
    } else if (setup.loadScene) {
        loadSceneFile(*engine, setup.scenePath.empty() ? sourceScenePath() : setup.scenePath);
    }
    return engine;
}

} // namespace tw
