#pragma once

namespace tw {
class Registry;
class Engine;
// Adds this folder's component types and the "sprites" section to the registry.
void registerUiTypes(Registry& registry);
// Adds the UI modules (sprite table, pointer router) to an engine.
void installUiModules(Engine& engine);
} // namespace tw
