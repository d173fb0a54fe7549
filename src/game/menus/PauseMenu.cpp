/*
 * Runs the pause, restart and music buttons of a run, its speed ramp and its sounds. The pause
 * state is kept in the store under keys::Pause as "on" or "off", and the time scale has to agree
 * with it: 0 while paused, the saved oldScale after a resume. The ramp waits in game time, so it
 * stands still during a pause and goes on afterwards.
 */
#include "game/menus/PauseMenu.h"

#include "game/controller/ServiceSteps.h"
#include "game/controller/StoreKeys.h"
#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/store/ProgressStore.h"

namespace tw {

namespace {
// An object without an AudioSource is passed over silently.
void playOwnSound(Component& c) {
    if (auto* sound = c.object().getComponent<AudioSource>()) sound->play();
}
} // namespace

void PauseMenu::describe(Describe<PauseMenu>& d) {
    d.field("mus_on", &PauseMenu::mus_on)
        .field("mus_off", &PauseMenu::mus_off)
        .field("pause_on", &PauseMenu::pause_on)
        .field("pause_off", &PauseMenu::pause_off)
        .field("fon", &PauseMenu::fon)
        .field("oldScale", &PauseMenu::oldScale);
}

// Only the object named "PauseMenu" resets the stored state. A panel button runs start() when it
// first becomes active, which can be during a pause, and a reset from there would mark a frozen
// game as running.
void PauseMenu::start() {
    initializeAdvertising(engine());
    restoreMusicAtStart(*this, mus_off);
    // A new run is never paused, whatever an earlier session left in the store.
    if (object().name() == "PauseMenu") engine().module<ProgressStore>().setString(keys::Pause, "off");
    startRoutine(spawn());
}

// Each wait comes before its step, so the first minute runs at the scale already set. The values
// are absolute and do not multiply. Since the wait is game time, the steps come closer together in
// real time: the minute at 1.2 lasts 60 / 1.2 = 50 real seconds. After 1.8 the routine ends.
Routine PauseMenu::spawn() {
    static constexpr float kSteps[] = {1.2f, 1.4f, 1.6f, 1.8f};
    for (float scale : kSteps) {
        co_await wait(60);
        engine().time().setTimeScale(scale);
    }
}

void PauseMenu::onPointerClick() {
    static const NameRow<PauseMenu> table[] = {
        {"Restart", &PauseMenu::restart}, {"PauseMenu", &PauseMenu::pauseOrResume}, {"Music", &PauseMenu::music}};
    playClickSound();
    dispatchByName(*this, table);
}

void PauseMenu::restart() {
    engine().time().setTimeScale(1);
    fon->setActive(true);
    engine().module<ProgressStore>().setString(keys::Pause, "off");
    engine().requestReload();
}

void PauseMenu::pauseOrResume() {
    // The children flip whatever the state; the scene keeps them hidden while the game runs.
    for (std::size_t i = 0; i < object().childCount(); ++i) {
        SceneObject* child = object().child(i);
        child->setActive(!child->activeSelf());
    }
    ProgressStore& store = engine().module<ProgressStore>();
    const std::string state = store.getString(keys::Pause);
    if (state == "off") {
        setOwnSprite(*this, pause_on);
        store.setString(keys::Pause, "on");
        // Must be read before the scale is set to 0, or the speed reached by the ramp is lost. A
        // game paused at 1.4 resumes at 1.4.
        oldScale = engine().time().timeScale();
        engine().time().setTimeScale(0);
        fon->setActive(true);
    } else if (state == "on") {
        setOwnSprite(*this, pause_off);
        store.setString(keys::Pause, "off");
        // A resume never freezes the game.
        engine().time().setTimeScale(oldScale > 0 ? oldScale : 1);
        fon->setActive(false);
    }
}

void PauseMenu::music() { switchMusic(*this, mus_on, mus_off); }

void buttonsRe::describe(Describe<buttonsRe>& d) { d.field("fon", &buttonsRe::fon).op("Restart", &buttonsRe::Restart); }

void buttonsRe::Restart() {
    playClickSound();
    engine().time().setTimeScale(1);
    fon->setActive(false);
    engine().requestReload();
}

void audioStop::describe(Describe<audioStop>& d) { d.field("pers", &audioStop::pers); }

void audioStop::start() { playOwnSound(*this); }

void audioStop::update() {
    // Polled each frame, so the music ends in the first update after the object is gone, with no
    // call needed from whatever removed it.
    if (pers.alive()) return;
    if (auto* sound = object().getComponent<AudioSource>()) sound->stop();
}

void Fon_Lose::start() { playOwnSound(*this); }

} // namespace tw
