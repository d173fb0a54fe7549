/*
 * Registers the component types of the menus under string names, together with scrollobjects,
 * which comes from the controller folder.
 */
#include "game/menus/Types.h"

#include "game/controller/ScrollObjects.h"
#include "game/menus/CanvasManager.h"
#include "game/menus/LossReport.h"
#include "game/menus/MenuButtons.h"
#include "game/menus/OwnedMark.h"
#include "game/menus/PauseMenu.h"
#include "game/menus/Record.h"
#include "game/menus/RetryRun.h"
#include "platform/core/Registry.h"

namespace tw {

// Each name is a plain string that the compiler cannot check against its class. Renaming a class
// does not change it, and a new component type can be found by name only after a line is added
// here.
void registerMenusTypes(Registry& registry) {
    registry.add<buttons>("buttons");
    registry.add<buttonsPlay>("buttonsPlay");
    registry.add<Shop>("Shop");
    registry.add<PauseMenu>("PauseMenu");
    registry.add<buttonsRe>("buttonsRe");
    registry.add<audioStop>("audioStop");
    registry.add<Fon_Lose>("Fon_Lose");
    registry.add<CanvasManager>("CanvasManager");
    registry.add<Record>("Record");
    registry.add<ShowOnlyTargetPlatform>("ShowOnlyTargetPlatform");
    registry.add<scrollobjects>("scrollobjects");
    registry.add<LossReport>("LossReport");
    registry.add<RetryRun>("RetryRun");
    registry.add<OwnedMark>("OwnedMark");
    registry.add<RetryStart>("RetryStart");
}

} // namespace tw
