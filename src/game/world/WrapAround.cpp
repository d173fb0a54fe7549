#include "game/world/WrapAround.h"

#include "game/world/TemplateCopy.h"
#include "platform/core/Engine.h"

namespace tw {

void WrapAround::update() {
    SceneObject& self = object();
    self.translate({-speed * engine().time().deltaTime(), 0, 0});
    if (self.position().x < row_.threshold) {
        // The successor starts exactly at the restart position: the overshoot is dropped.
        if (copyTemplate(*this, templ, row_.templateField, row_.restart, row_.turn, reported_))
            engine().scene().destroy(self);
    }
}

} // namespace tw
