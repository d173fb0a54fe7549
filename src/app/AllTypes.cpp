/*
 * Fills one registry by handing it to each folder's own register function in turn, platform
 * folders first and then the game's. runApplication and bootGame both call it on a new engine,
 * before modules are installed and a scene is loaded.
 */
#include "app/AllTypes.h"

#include "game/controller/Types.h"
#include "game/menus/Types.h"
#include "game/online/Types.h"
#include "game/player/Types.h"
#include "game/world/Types.h"
#include "platform/animation/Types.h"
#include "platform/audio/Types.h"
#include "platform/input/Types.h"
#include "platform/physics/Types.h"
#include "platform/render/Types.h"
#include "platform/ui/Types.h"

namespace tw {

void registerAllTypes(Registry& registry) {
    registerAudioTypes(registry);
    registerInputTypes(registry);
    registerPhysicsTypes(registry);
    registerUiTypes(registry);
    registerRenderTypes(registry);
    registerAnimationTypes(registry);
    registerGameTypes(registry);
    registerPlayerTypes(registry);
    registerWorldTypes(registry);
    registerMenusTypes(registry);
    registerOnlineServicesTypes(registry);
}

} // namespace tw
