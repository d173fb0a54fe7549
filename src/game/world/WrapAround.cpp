#include "game/world/WrapAround.h"

#include "game/world/TemplateCopy.h"
#include "platform/core/Engine.h"

namespace tw {

float WrapAround::draw(float upTo) { return upTo > 0 ? engine().random().range(0.0f, upTo) : 0.0f; }

void WrapAround::start() {
    // The scene gives it to its own object; copies take the template's fields, where it is 0.
    if (firstSpread > 0) {
        SceneObject& self = object();
        self.setPosition(self.position() + Vec3{draw(firstSpread), 0, 0});
    }
}

void WrapAround::update() {
    SceneObject& self = object();
    self.translate({-speed * engine().time().deltaTime(), 0, 0});
    if (self.position().x < row_.threshold) {
        // The successor starts at the restart position (plus the spread): the overshoot is dropped.
        const Vec3 at = row_.restart + Vec3{draw(spread), 0, 0};
        if (copyTemplate(*this, templ, row_.templateField, at, row_.turn, reported_)) engine().scene().destroy(self);
    }
}

} // namespace tw
