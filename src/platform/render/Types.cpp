#include "platform/render/Types.h"

#include "platform/data/Registry.h"

namespace tw {

void registerRenderTypes(Registry&) {}

} // namespace tw
