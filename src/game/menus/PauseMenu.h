#pragma once
#include "game/menus/ButtonKit.h"
#include "platform/core/Describe.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/ui/Widgets.h"

namespace tw {

// The pause control "PauseMenu" and the buttons of its panel ("Restart", "Music"), by the object's name.
// Every instance also starts the speed ramp when its object is first active.
class PauseMenu : public PressFeedback {
public:
    SpriteRef mus_on, mus_off, pause_on, pause_off;
    ObjectRef fon;
    float oldScale = 0;

    PauseMenu() : PressFeedback(1.05f) {}
    static void describe(Describe<PauseMenu>& d);
    void start() override;
    void onPointerClick() override;
    // The speed ramp: 1.2, 1.4, 1.6, 1.8, a minute of game time apart.
    Routine spawn();

private:
    void restart();
    void pauseOrResume();
    void music();
};

// A restart button; the scene binds Restart to its click.
class buttonsRe : public PressFeedback {
public:
    ObjectRef fon;

    buttonsRe() : PressFeedback(1.05f) {}
    static void describe(Describe<buttonsRe>& d);
    void Restart();
};

// Plays the run's music and stops it once the player object is gone.
class audioStop : public Behaviour {
public:
    ObjectRef pers;
    static void describe(Describe<audioStop>& d);
    void start() override;
    void update() override;
};

// The loss backdrop: plays its sound when first shown.
class Fon_Lose : public Behaviour {
public:
    void start() override;
};

} // namespace tw
