/*
 * Makes the controller available from the registry as "GameCentr".
 */
#include "game/Types.h"

#include "game/GameCentr.h"
#include "platform/data/Registry.h"

namespace tw {

void registerGameTypes(Registry& registry) { registry.add<GameCentr>("GameCentr"); }

} // namespace tw
