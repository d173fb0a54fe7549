#pragma once

namespace tw {
class Registry;
// Adds this folder's component types to the registry.
void registerPhysicsTypes(Registry& registry);
class Engine;
// Adds the 3D and 2D physics worlds.
void installPhysicsModules(Engine& engine);
} // namespace tw
