#include "platform/render/Types.h"

#include "platform/data/Registry.h"
#include "platform/render/Camera.h"

namespace tw {

void registerRenderTypes(Registry& registry) { registry.add<Camera>("Camera"); }

} // namespace tw
