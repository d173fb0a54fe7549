#pragma once

namespace tw {
class Registry;
// Adds this folder's component types to the registry.
void registerGameTypes(Registry& registry);
} // namespace tw
