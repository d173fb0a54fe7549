/*
 * Turns the watched object's x into the marker's state each frame, with a sound on first entry
 * into the band.
 */
#include "game/world/WarningCue.h"

#include <cmath>

#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"

namespace tw {

void WarningCue::describe(Describe<WarningCue>& d) {
    d.field("watch", &WarningCue::watch)
        .field("marker", &WarningCue::marker)
        .field("showBelow", &WarningCue::showBelow)
        .field("hideBelow", &WarningCue::hideBelow)
        .field("blink", &WarningCue::blink);
}

void WarningCue::start() { marker->setActive(false); }

void WarningCue::update() {
    // A hidden obstacle is not coming: only a shown one is announced.
    const SceneObject* target = watch.get();
    // A missing or hidden target counts as already past: with hideBelow 10 it gets x 9, which
    // fails the range test.
    const float x = target && target->activeInHierarchy() ? target->position().x : hideBelow - 1;
    const bool coming = x < showBelow && x >= hideBelow;
    if (!coming) {
        marker->setActive(false);
        return;
    }
    if (!sounded_) {
        sounded_ = true;
        if (auto* source = object().getComponent<AudioSource>()) source->play();
    }
    shownFor_ += engine().time().deltaTime();
    // Even intervals are lit: with blink 0.25, 0.3 seconds gives interval 1, dark. A blink of zero
    // or less stays lit and avoids the division.
    const bool lit = !(blink > 0) || static_cast<long long>(std::floor(shownFor_ / blink)) % 2 == 0;
    marker->setActive(lit);
}

} // namespace tw
