#pragma once

namespace tw {
class Registry;
// Adds this folder's component types to the registry.
void registerPlayerTypes(Registry& registry);
} // namespace tw
