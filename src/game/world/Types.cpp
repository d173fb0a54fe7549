/*
 * Gathers the world's component registrations: four helpers add the layer, obstacle, spawner and
 * repeater types, and WarningCue, which has no table, is added directly.
 */
#include "game/world/Types.h"

#include "game/world/Layers.h"
#include "game/world/Obstacles.h"
#include "game/world/Repeaters.h"
#include "game/world/Spawners.h"
#include "game/world/WarningCue.h"
#include "platform/core/Registry.h"

namespace tw {

void registerWorldTypes(Registry& registry) {
    registerLayerTypes(registry);
    registerObstacleTypes(registry);
    registerSpawnerTypes(registry);
    registerRepeaterTypes(registry);
    registry.add<WarningCue>("WarningCue");
}

} // namespace tw
