/*
 * Moves the obstacles that have no successor and registers all obstacle types, the table rows
 * first.
 */
#include "game/world/Obstacles.h"

#include "platform/core/Engine.h"

namespace tw {

void OneWayMover::update() {
    SceneObject& self = object();
    self.translate({-speed * engine().time().deltaTime(), 0, 0});
    if (self.position().x < row_.limit) engine().scene().destroy(self);
}

void moveSea::update() {
    SceneObject& self = object();
    const float d = speed * engine().time().deltaTime();
    self.translate({-d, 0, 0});
    // Left of -20 this undoes the first move and the next line repeats it, one step in all; inside
    // the band only the next line applies, making two.
    if (self.position().x < -20) self.translate({d, 0, 0});
    if (self.position().x < 20) self.translate({-d, 0, 0});
}

void registerObstacleTypes(Registry& r) {
    for (const WrapRow& row : kWrapObstacleRows) addRowType<WrapAround>(r, row);
    for (const OneWayRow& row : kOneWayRows) addRowType<OneWayMover>(r, row);
    r.add<moveSea>("moveSea");
}

} // namespace tw
