/*
 * Adds the player's component types to a registry, each under its class name as text.
 */
#include "player/Types.h"

#include "platform/data/Registry.h"
#include "player/Rings.h"
#include "player/persJump.h"

namespace tw {

void registerPlayerTypes(Registry& r) {
    r.add<persJump>("persJump");
    r.add<collectRing>("collectRing");
    r.add<spawnRing>("spawnRing");
    r.add<Projectile>("Projectile");
}

} // namespace tw
