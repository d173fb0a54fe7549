#pragma once

namespace tw {
class Registry;
// Adds this folder's component types to the registry.
void registerOnlineServicesTypes(Registry& registry);
} // namespace tw
