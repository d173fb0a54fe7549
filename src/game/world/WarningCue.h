#pragma once
#include "platform/core/Component.h"
#include "platform/core/Describe.h"
#include "platform/core/Ref.h"

namespace tw {

// Tells that an obstacle is coming before it is on the screen: `marker` blinks (every `blink` seconds)
// while the watched obstacle's world x is below `showBelow` and not yet below `hideBelow`, and the own
// audio source, when there is one, plays once as it first shows. Once the obstacle has gone (wrapped or
// destroyed) the marker stays hidden.
class WarningCue : public Behaviour {
public:
    ObjectRef watch;
    ObjectRef marker;
    float showBelow = 20;
    float hideBelow = 10;
    float blink = 0.25f;

    static void describe(Describe<WarningCue>& d);
    void start() override;
    void update() override;

private:
    bool sounded_ = false;
    double shownFor_ = 0;
};

} // namespace tw
