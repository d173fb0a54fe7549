/*
 * Adds Camera, Shape, RunnerPose and WorldView to the given registry, each under a string that
 * equals its class name.
 */
#include "platform/render/Types.h"

#include "platform/core/Registry.h"
#include "platform/render/Camera.h"
#include "platform/render/RunnerPose.h"
#include "platform/render/Shape.h"
#include "platform/render/WorldView.h"

namespace tw {

void registerRenderTypes(Registry& registry) {
    registry.add<Camera>("Camera");
    registry.add<Shape>("Shape");
    registry.add<RunnerPose>("RunnerPose");
    registry.add<WorldView>("WorldView");
}

} // namespace tw
