#include "player/Types.h"

#include "platform/data/Registry.h"

namespace tw {

void registerPlayerTypes(Registry&) {}

} // namespace tw
