/*
 * Registers the Animation component with the registry, under the name "Animation".
 */
#include "platform/animation/Types.h"

#include "platform/animation/Animation.h"
#include "platform/core/Registry.h"

namespace tw {

void registerAnimationTypes(Registry& registry) { registry.add<Animation>("Animation"); }

} // namespace tw
