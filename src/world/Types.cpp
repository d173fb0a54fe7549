#include "world/Types.h"

#include "platform/data/Registry.h"
#include "world/Layers.h"
#include "world/Obstacles.h"

namespace tw {

void registerWorldTypes(Registry& registry) {
    registerLayerTypes(registry);
    registerObstacleTypes(registry);
}

} // namespace tw
