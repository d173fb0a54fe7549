/*
 * Carries the number of a landscape across a scene reload so that the same run can start again.
 * RetryRun leaves the number in the engine's carried() map and asks for the reload; RetryStart, in
 * the new scene, takes it out, hides the menu and starts that landscape. Both sides go by the
 * order of kLandscapes.
 */
#include "game/menus/RetryRun.h"

#include <string_view>

#include "game/controller/GameCentr.h"
#include "game/menus/MenuButtons.h"
#include "platform/core/Engine.h"

namespace tw {

namespace {

constexpr std::string_view kCarried = "retry.landscape";

// Pointers to members, applied to `sc` where they are used. Row i stands for landscape i + 1,
// which leaves 0 free to mean none.
struct Landscape {
    ObjectRef GameCentr::*root;
    void (GameCentr::*start)();
};
constexpr Landscape kLandscapes[] = {{&GameCentr::Scene1, &GameCentr::Scene1Bt},
                                     {&GameCentr::Scene2, &GameCentr::Scene2Bt},
                                     {&GameCentr::Scene3, &GameCentr::Scene3Bt},
                                     {&GameCentr::Scene4, &GameCentr::Scene4Bt}};

} // namespace

void RetryRun::onPointerClick() {
    playClickSound();
    // The landscape whose root is shown is the one that was played; none shown (no run yet): the menu.
    std::int64_t played = 0;
    for (std::size_t i = 0; i < std::size(kLandscapes); ++i)
        if (((*sc).*kLandscapes[i].root)->activeSelf()) played = static_cast<std::int64_t>(i) + 1;
    // With 0 nothing is carried, and RetryStart leaves the menu as it is.
    if (played > 0) engine().carried()[std::string(kCarried)] = played;
    engine().time().setTimeScale(1);
    engine().requestReload();
}

void RetryStart::start() {
    auto& carried = engine().carried();
    const auto it = carried.find(kCarried);
    if (it == carried.end()) return;
    const std::int64_t landscape = it->second;
    // Erased before the range check, so even a bad number is used up and a later plain reload does
    // not start a run.
    carried.erase(it);
    if (landscape < 1 || landscape > static_cast<std::int64_t>(std::size(kLandscapes))) return;
    for (SceneObject* button : sc->Buttons->children())
        if (auto* play = button->getComponent<buttonsPlay>()) play->showLandscapes();
    ((*sc).*kLandscapes[landscape - 1].start)();
}

} // namespace tw
