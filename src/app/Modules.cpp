#include "app/Modules.h"

#include "app/BootGame.h"
#include "game/controller/GPGSIds.h"
#include "platform/audio/Types.h"
#include "platform/core/Engine.h"
#include "platform/core/Errors.h"
#include "platform/data/Settings.h"
#include "platform/input/Types.h"
#include "platform/physics/Types.h"
#include "platform/services/LocalServices.h"
#include "platform/store/ProgressStore.h"
#include "platform/store/StoreFile.h"
#include "platform/ui/Types.h"

namespace tw {

void installModules(Engine& engine, const GameSetup& options) {
    // A missing or bad settings file stops the start (DataError) before anything is opened.
    const std::string settingsPath = options.settingsPath.empty() ? sourceSettingsPath() : options.settingsPath;
    auto& settings = engine.addModule(std::make_unique<Settings>(Settings::fromFile(settingsPath)));
    engine.addModule(std::make_unique<GPGSIds>(GPGSIds::fromSettings(settings)));
    const std::string storePath = options.storePath.empty() ? ProgressStore::defaultPath() : options.storePath;
    // Never a folder, a device or a pipe: the store would have to move it aside to make its file.
    if (const std::string kind = StoreFile::unusableKind(storePath); !kind.empty())
        throw DataError("store: '" + storePath + "' is " + kind + ", not a progress file");
    auto& store = engine.addModule(std::make_unique<ProgressStore>(engine.log()));
    store.open(storePath);
    // Headless play runs thousands of frames a second: their commits are held to one per window frame of
    // real time (what a kill may lose), instead of one per simulated frame.
    if (options.headless) store.setCommitInterval(1.0 / 60);
    installLocalServices(engine, settings, options.headless);
    installInputModules(engine);
    installAudioModules(engine);
    installPhysicsModules(engine);
    installUiModules(engine);
}

} // namespace tw
