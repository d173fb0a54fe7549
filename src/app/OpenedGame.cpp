/*
 * Boots the game quietly on an in-memory store, with two store values set through the hook that
 * runs between module installation and scene building. Earlier there would be no store to write
 * to; later the scene would already be built.
 */
#include "app/OpenedGame.h"

#include "app/BootGame.h"
#include "game/controller/StoreKeys.h"
#include "platform/core/Engine.h"
#include "platform/store/ProgressStore.h"

namespace tw {

std::unique_ptr<Engine> openedGame(const std::string& scenePath, std::uint32_t seed) {
    return bootGame({.echoLog = false,
                     .scenePath = scenePath,
                     .storePath = ":memory:",
                     .seed = seed,
                     .beforeScene = [](Engine& engine) {
                         auto& store = engine.module<ProgressStore>();
                         store.setInt(keys::Round, 1);
                         store.setInt(keys::Round2, 1);
                     }});
}

} // namespace tw
