#pragma once

namespace tw {
class Registry;
// The one place that lists every folder's types.
void registerAllTypes(Registry& registry);
} // namespace tw
