#include "game/Types.h"

#include "platform/data/Registry.h"

namespace tw {

void registerGameTypes(Registry&) {}

} // namespace tw
