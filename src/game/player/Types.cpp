/*
 * Registers eight player-side component classes, each under a string identical to its C++ name,
 * unlike the world's table types, where one class serves several names.
 */
#include "game/player/Types.h"

#include "game/player/Juice.h"
#include "game/player/Rings.h"
#include "game/player/persJump.h"
#include "platform/core/Registry.h"

namespace tw {

void registerPlayerTypes(Registry& r) {
    r.add<persJump>("persJump");
    r.add<collectRing>("collectRing");
    r.add<spawnRing>("spawnRing");
    r.add<Projectile>("Projectile");
    r.add<SparkBurst>("SparkBurst");
    r.add<RingSparks>("RingSparks");
    r.add<LossEffects>("LossEffects");
    r.add<Tumble>("Tumble");
}

} // namespace tw
