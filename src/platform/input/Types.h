#pragma once

namespace tw {
class Registry;
// Adds the scene file's "input" section.
void registerInputTypes(Registry& registry);
class Engine;
// Adds the input module.
void installInputModules(Engine& engine);
} // namespace tw
