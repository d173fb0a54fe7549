#pragma once
#include "platform/core/Component.h"
#include "platform/core/Describe.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/ui/Widgets.h"

namespace tw {

// A notice layer that can be flashed: shown at full opacity, held for a second, then faded out and
// switched off.
class CanvasManager : public Behaviour {
public:
    float fadeOutDuration = 2;

    static void describe(Describe<CanvasManager>& d);

    void start() override;
    void fadeOutCanvas();
    // Moves the opacity of the layer linearly to targetAlpha over `duration` seconds of game time; with
    // isVanish the canvas is switched off at the end. Run it with startRoutine().
    Routine FadeOutThreeD(float targetAlpha, bool isVanish, float duration);

private:
    Routine holdThenFade();
    Ref<Canvas> canvas;
    Ref<CanvasGroup> canvasGroup;
};

} // namespace tw
