#include "world/WrapAround.h"

#include "platform/core/Engine.h"
#include "world/TemplateCopy.h"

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
