/*
 * Connects the UI to the engine in two halves: component types and a section reader go into a
 * registry, modules into an engine. The halves meet when a scene's sprites are read, so
 * installUiModules must have run on that engine by then, or the load ends in a FieldError.
 */
#include "platform/ui/Types.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/ui/KeyShortcuts.h"
#include "platform/ui/OnScreenControls.h"
#include "platform/ui/OnScreenInput.h"
#include "platform/ui/PointerRouter.h"
#include "platform/ui/PressGuard.h"
#include "platform/ui/Sprites.h"
#include "platform/ui/Widgets.h"

namespace tw {

void registerUiTypes(Registry& registry) {
    registry.add<RectTransform>("RectTransform");
    registry.add<Label>("Label");
    registry.add<Image>("Image");
    registry.add<Canvas>("Canvas");
    registry.add<CanvasGroup>("CanvasGroup");
    registry.add<Button>("Button");
    registry.add<Joystick>("Joystick");
    registry.add<TouchButton>("TouchButton");
    registry.add<KeyShortcut>("KeyShortcut");
    registry.add<PressGuard>("PressGuard");
    registry.addSection(SpriteTable::kSection, [](Engine& engine, const Json& section, LoadContext& ctx) {
        // Looked up at each load, not captured: the reader holds no engine, so the sprites go to
        // the table of whichever engine is loading.
        SpriteTable* table = engine.findModule<SpriteTable>();
        if (!table) throw FieldError("the UI modules are not installed");
        table->load(section, ctx);
    });
}

void installUiModules(Engine& engine) {
    // Each module is added only if the engine has none of its type, so a repeated call keeps the
    // existing ones and their state.
    if (!engine.findModule<SpriteTable>()) engine.addModule(std::make_unique<SpriteTable>());
    if (!engine.findModule<PointerRouter>()) engine.addModule(std::make_unique<PointerRouter>(engine));
    if (!engine.findModule<KeyShortcuts>()) engine.addModule(std::make_unique<KeyShortcuts>(engine));
    if (!engine.findModule<OnScreenControls>()) engine.addModule(std::make_unique<OnScreenControls>(engine.platform()));
}

} // namespace tw
