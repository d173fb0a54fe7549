/*
 * Registers one WrapAround type per layer row and implements SpawnRoad, whose start makes the road
 * copy that update then raises.
 */
#include "game/world/Layers.h"

#include "game/world/TemplateCopy.h"
#include "platform/core/Engine.h"

namespace tw {

void SpawnRoad::start() {
    roadPos_ = {0, -4, 0};
    if (SceneObject* copy = copyTemplate(*this, road, "road", {0, -12, 0}, {0, 0, 0}, reported_))
        roadInst_ = copy->ref();
}

void SpawnRoad::update() {
    SceneObject* inst = roadInst_.get();
    if (!inst) return;
    const Vec3 at = inst->position();
    if (at == roadPos_) return;
    const Vec3 rest = roadPos_ - at;
    const float distance = glm::length(rest);
    const float step = speed_ * engine().time().deltaTime();
    // The last step lands exactly on roadPos_ instead of overshooting, so the equality test above
    // ends the motion.
    inst->setPosition(distance <= step ? roadPos_ : at + rest * (step / distance));
}

void registerLayerTypes(Registry& r) {
    for (const WrapRow& row : kLayerRows) addRowType<WrapAround>(r, row);
    r.add<SpawnRoad>("SpawnRoad");
}

} // namespace tw
