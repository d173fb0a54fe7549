#include "ui/Types.h"

#include "platform/data/Registry.h"
#include "ui/CanvasManager.h"
#include "ui/Record.h"

namespace tw {

void registerMenusTypes(Registry& registry) {
    registry.add<CanvasManager>("CanvasManager");
    registry.add<Record>("Record");
    registry.add<ShowOnlyTargetPlatform>("ShowOnlyTargetPlatform");
}

} // namespace tw
