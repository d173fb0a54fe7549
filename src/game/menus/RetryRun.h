#pragma once
#include "game/menus/ButtonKit.h"
#include "platform/core/Describe.h"
#include "platform/core/Ref.h"

namespace tw {

class GameCentr;

// The loss screen's first button: a click reloads the scene "main" at time scale 1 and leaves the
// landscape just played for RetryStart, which starts it again at once: one press from a loss to a run.
class RetryRun : public PressFeedback {
public:
    Ref<GameCentr> sc;

    RetryRun() : PressFeedback(1.05f) {}
    static void describe(Describe<RetryRun>& d) { d.field("sc", &RetryRun::sc); }
    void onPointerClick() override;
};

// Beside the controller: in the first frame of a scene loaded by RetryRun, starts the run it asked for
// as the menu's two clicks would: the Play button on the controller's menu strip (`Buttons`) hides the
// menu, then the landscape's own button operation (Scene1Bt ... Scene4Bt) starts it.
class RetryStart : public Behaviour {
public:
    Ref<GameCentr> sc;

    static void describe(Describe<RetryStart>& d) { d.field("sc", &RetryStart::sc); }
    void start() override;
};

} // namespace tw
