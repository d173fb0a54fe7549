/*
 * Answers whether the on-screen controls are hidden, counting a missing module as shown.
 */
#include "platform/ui/OnScreenControls.h"

#include "platform/core/Engine.h"

namespace tw {

bool onScreenControlsHidden(const Engine& engine) {
    const auto* controls = engine.findModule<OnScreenControls>();
    return controls && controls->hidden();
}

} // namespace tw
