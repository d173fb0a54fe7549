#pragma once

namespace tw {
class Registry;
// Adds this folder's component types to the registry.
void registerWorldTypes(Registry& registry);
} // namespace tw
