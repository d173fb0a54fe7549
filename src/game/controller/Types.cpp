/*
 * Registers the game controller component under the name "GameCentr".
 */
#include "game/controller/Types.h"

#include "game/controller/GameCentr.h"
#include "platform/core/Registry.h"

namespace tw {

void registerGameTypes(Registry& registry) { registry.add<GameCentr>("GameCentr"); }

} // namespace tw
