#pragma once

namespace tw {
class Registry;
// Adds this folder's component types to the registry.
void registerMenusTypes(Registry& registry);
} // namespace tw
