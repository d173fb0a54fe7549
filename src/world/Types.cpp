#include "world/Types.h"

#include "platform/data/Registry.h"

namespace tw {

void registerWorldTypes(Registry&) {}

} // namespace tw
