#include "game/menus/CanvasManager.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace tw {

namespace {
// An opacity is a fraction: a step past the target, or two fades at once, must not leave [0, 1].
float opacity(float a) { return std::clamp(a, 0.0f, 1.0f); }
} // namespace

void CanvasManager::describe(Describe<CanvasManager>& d) {
    d.field("fadeOutDuration", &CanvasManager::fadeOutDuration).op("fadeOutCanvas", &CanvasManager::fadeOutCanvas);
}

void CanvasManager::start() {
    canvas = object().componentRef<Canvas>("canvas");
    canvas->setEnabled(false);
    canvasGroup = object().componentRef<CanvasGroup>("canvasGroup");
}

void CanvasManager::fadeOutCanvas() {
    canvas->setEnabled(true);
    canvasGroup->alpha = 1;
    startRoutine(holdThenFade());
}

Routine CanvasManager::holdThenFade() {
    co_await wait(1.0);
    startRoutine(FadeOutThreeD(0, true, fadeOutDuration));
}

Routine CanvasManager::FadeOutThreeD(float targetAlpha, bool isVanish, float duration) {
    // The canvas group is taken afresh from the canvas's object.
    Ref<CanvasGroup> cg = canvas->object().componentRef<CanvasGroup>("cg");
    const float diffAlpha = targetAlpha - cg->alpha;
    float counter = 0;
    while (counter < duration) {
        const float dt = engine().time().deltaTime();
        cg->alpha = opacity(cg->alpha + (dt * diffAlpha) / duration);
        counter += dt;
        co_await nextFrame();
    }
    cg->alpha = opacity(targetAlpha);
    if (isVanish) canvas->setEnabled(false);
}

} // namespace tw
