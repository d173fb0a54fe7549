#include "ui/Types.h"

#include "platform/data/Registry.h"

namespace tw {

void registerMenusTypes(Registry&) {}

} // namespace tw
