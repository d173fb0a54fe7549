#pragma once

namespace tw {
class Registry;
// Adds this folder's component types to the registry.
void registerAudioTypes(Registry& registry);
} // namespace tw
