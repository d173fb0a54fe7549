#include "platform/ui/PressGuard.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"

namespace tw {

void PressGuard::update() {
    // Updated in every frame it is shown: a gap means it was hidden and has just come back.
    const Time& time = engine().time();
    if (!shown_ || time.frameCount() > lastFrame_ + 1) {
        shown_ = true;
        shownAt_ = time.unscaledTime();
    }
    lastFrame_ = time.frameCount();
}

bool PressGuard::open() const {
    // Not updated yet since it was shown (it starts in the frame after): closed.
    const Time& time = engine().time();
    if (!shown_ || time.frameCount() > lastFrame_ + 1) return false;
    return time.unscaledTime() - shownAt_ >= seconds;
}

bool pressAllowed(const SceneObject& handler) {
    for (const SceneObject* o = &handler; o; o = o->parent())
        if (const auto* guard = o->getComponent<PressGuard>(); guard && guard->enabled() && !guard->open())
            return false;
    return true;
}

} // namespace tw
