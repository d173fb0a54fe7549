/*
 * Plays an object's animation and sound at intervals and switches a plane between its two
 * propeller objects.
 */
#include "game/world/Repeaters.h"

#include "platform/animation/Animation.h"
#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"

namespace tw {

void DelayedRepeater::update() {
    // Without this test every frame would queue another call; a new one is scheduled only after
    // the pending one has run.
    if (!isInvoking("Sec")) invoke("Sec", row_.period);
}

void DelayedRepeater::Sec() {
    if (auto* animation = object().getComponent<Animation>()) animation->play();
    else reportOnce(noAnimationReported_, "Animation");
    // Independent of the animation: an object lacking both gets two warnings, one per flag.
    if (auto* source = object().getComponent<AudioSource>()) source->play();
    else reportOnce(noSourceReported_, "AudioSource");
}

void DelayedRepeater::reportOnce(bool& flag, const char* missing) {
    if (flag) return;
    flag = true;
    engine().log().warn("scene: " + object().path() + " " + typeName() + ": no " + missing + " on the object to play");
}

void Plane::update() {
    if (engenOn) {
        prop->setActive(false);
        propBlured->setActive(true);
        // Scaled by frame time, so a 0.02 second frame turns it 20 degrees.
        propBlured->rotate({1000 * engine().time().deltaTime(), 0, 0});
    } else {
        prop->setActive(true);
        propBlured->setActive(false);
    }
}

void registerRepeaterTypes(Registry& r) {
    for (const RepeaterRow& row : kRepeaterRows) addRowType<DelayedRepeater>(r, row);
    r.add<Plane>("Plane");
}

} // namespace tw
