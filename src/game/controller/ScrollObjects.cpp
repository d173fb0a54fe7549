#include "game/controller/ScrollObjects.h"

#include "platform/audio/Audio.h"
#include "platform/core/SceneObject.h"

namespace tw {

void scrollobjects::describe(Describe<scrollobjects>& d) {
    d.field("speed", &scrollobjects::speed).field("checkPos", &scrollobjects::checkPos);
}

void scrollobjects::start() {
    rec = object().componentRef<RectTransform>("rec");
    if (auto* sound = object().getComponent<AudioSource>()) sound->play();
}

void scrollobjects::update() {
    // Per frame, not per second: the strip moves at the frame rate, even while the game is paused.
    if (rec->offsetMin.y == checkPos) return;
    rec->offsetMin.y += speed;
    rec->offsetMax.y += speed;
    if (auto* sound = object().getComponent<AudioSource>()) sound->stop();
}

} // namespace tw
