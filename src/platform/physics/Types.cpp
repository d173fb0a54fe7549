#include "platform/physics/Types.h"

#include "platform/data/Registry.h"

namespace tw {

void registerPhysicsTypes(Registry&) {}

} // namespace tw
