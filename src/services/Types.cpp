#include "services/Types.h"

#include "platform/data/Registry.h"

namespace tw {

void registerOnlineServicesTypes(Registry&) {}

} // namespace tw
