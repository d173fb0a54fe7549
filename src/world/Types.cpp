/*
 * Puts the registration of layers, obstacles, spawners and repeaters behind one call, so a caller
 * needs none of their headers.
 */
#include "world/Types.h"

#include "platform/data/Registry.h"
#include "world/Layers.h"
#include "world/Obstacles.h"
#include "world/Repeaters.h"
#include "world/Spawners.h"

namespace tw {

void registerWorldTypes(Registry& registry) {
    registerLayerTypes(registry);
    registerObstacleTypes(registry);
    registerSpawnerTypes(registry);
    registerRepeaterTypes(registry);
}

} // namespace tw
