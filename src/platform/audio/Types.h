#pragma once

namespace tw {
class Registry;
// Adds this folder's component types to the registry.
void registerAudioTypes(Registry& registry);
class Engine;
// Adds the audio module with the silent output.
void installAudioModules(Engine& engine);
} // namespace tw
