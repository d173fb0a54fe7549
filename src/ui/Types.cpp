/*
 * Registers the menu and screen components, each under a string equal to its class name.
 * PressFeedback is absent because it is only a base: its constructor is protected and needs the
 * growth factor from a derived class.
 */
#include "ui/Types.h"

#include "platform/data/Registry.h"
#include "ui/CanvasManager.h"
#include "ui/LossReport.h"
#include "ui/MenuButtons.h"
#include "ui/PauseMenu.h"
#include "ui/Record.h"
#include "ui/ScrollObjects.h"

namespace tw {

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
}

} // namespace tw
