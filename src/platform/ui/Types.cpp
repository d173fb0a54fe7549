#include "platform/ui/Types.h"

#include "platform/data/Registry.h"

namespace tw {

void registerUiTypes(Registry&) {}

} // namespace tw
