/*
 * Moves between the main menu, the level panel and the shop by switching scene objects on and off.
 * A click on a `buttons` or `Shop` object plays the click sound and runs the handler that its
 * table pairs with the object's name, while buttonsPlay goes straight to showLandscapes(). Which
 * screen is open is recorded nowhere but in the active flags of the objects that the three classes
 * share, so a handler has to set both what its screen shows and what it hides.
 */
#include "game/menus/MenuButtons.h"

#include "platform/core/Engine.h"
#include "platform/services/Services.h"

namespace tw {

void buttons::describe(Describe<buttons>& d) {
    d.field("mus_on", &buttons::mus_on)
        .field("mus_off", &buttons::mus_off)
        .field("shops", &buttons::shops)
        .field("GameName", &buttons::GameName)
        .field("Buttons", &buttons::Buttons)
        .field("persBG", &buttons::persBG)
        .field("GameCentr", &buttons::GameCentr)
        .field("level", &buttons::level)
        .field("info", &buttons::info)
        .field("share", &buttons::share)
        .field("frGold", &buttons::frGold);
}

void buttons::start() { restoreMusicAtStart(*this, mus_off); }

void buttons::onPointerClick() {
    static const NameRow<buttons> table[] = {{"Restart", &buttons::restart},
                                             {"Music", &buttons::music},
                                             {"Exit", &buttons::exit},
                                             {"Exit1", &buttons::exit1},
                                             {"Shop", &buttons::shop}};
    playClickSound();
    dispatchByName(*this, table);
}

void buttons::restart() {
    // A pause leaves the time scale at 0 and the speed ramp raises it as far as 1.8, so it is put
    // back to 1 before the reload is asked for.
    engine().time().setTimeScale(1);
    engine().requestReload();
}

void buttons::music() { switchMusic(*this, mus_on, mus_off); }

void buttons::exit() {
    // The sign-out is asked for, not waited for.
    engine().module<Services>().gameServices().signOut();
    engine().requestQuit();
}

// Undoes buttonsPlay::showLandscapes: the six objects hidden there are the six shown here. An
// object added to one list belongs in the other too.
void buttons::exit1() {
    level->setActive(false);
    for (ObjectRef* o : {&Buttons, &GameName, &persBG, &info, &share, &frGold}) (*o)->setActive(true);
}

void buttons::shop() {
    shops->setActive(true);
    GameCentr->setActive(true);
    // The list holds addresses, so the loop works on the members themselves and makes no copies of
    // the references.
    for (ObjectRef* o : {&Buttons, &info, &share, &GameName, &persBG, &frGold}) (*o)->setActive(false);
}

void buttonsPlay::describe(Describe<buttonsPlay>& d) {
    d.field("GameName", &buttonsPlay::GameName)
        .field("level", &buttonsPlay::level)
        .field("gold3000", &buttonsPlay::gold3000)
        .field("gold1000", &buttonsPlay::gold1000)
        .field("Buttons", &buttonsPlay::Buttons)
        .field("persBG", &buttonsPlay::persBG)
        .field("info", &buttonsPlay::info)
        .field("share", &buttonsPlay::share)
        .field("frGold", &buttonsPlay::frGold)
        .field("sc", &buttonsPlay::sc);
}

void buttonsPlay::showLandscapes() {
    for (ObjectRef* o : {&Buttons, &frGold, &info, &share}) (*o)->setActive(false);
    level->setActive(true);
    GameName->setActive(false);
    persBG->setActive(false);
    // A mark shows only while its flag is exactly 0. With round at 1 and round2 at 0, gold3000 is
    // shown and gold1000 is hidden. The flags are read at each call, so a purchase shows the next
    // time the panel opens.
    gold3000->setActive(sc->round2 == 0);
    gold1000->setActive(sc->round == 0);
}

void Shop::describe(Describe<Shop>& d) {
    d.field("shops", &Shop::shops)
        .field("Buttons", &Shop::Buttons)
        .field("GameName", &Shop::GameName)
        .field("persBG", &Shop::persBG)
        .field("Shop2", &Shop::Shop2)
        .field("Shop1", &Shop::Shop1)
        .field("info", &Shop::info)
        .field("share", &Shop::share)
        .field("AdsBt", &Shop::AdsBt)
        .field("frGold", &Shop::frGold);
}

void Shop::onPointerClick() {
    static const NameRow<Shop> table[] = {
        {"ExitFr", &Shop::exitFr}, {"Exit", &Shop::exit}, {"Shop1", &Shop::page1}, {"Shop2", &Shop::page2}};
    playClickSound();
    dispatchByName(*this, table);
}

// The part that both exits share. It leaves out frGold and AdsBt, which the callers switch on
// themselves.
void Shop::showMainMenu() {
    shops->setActive(false);
    Shop2->setActive(false);
    for (ObjectRef* o : {&Buttons, &GameName, &persBG, &info, &share}) (*o)->setActive(true);
}

void Shop::exitFr() {
    showMainMenu();
    AdsBt->setActive(true);
    frGold->setActive(true);
}

void Shop::exit() {
    showMainMenu();
    frGold->setActive(true);
}

// The two pages exclude each other: each one switches the other off before showing itself, so they
// can be opened in any order.
void Shop::page1() {
    for (ObjectRef* o : {&info, &frGold, &share, &Shop2}) (*o)->setActive(false);
    Shop1->setActive(true);
}

void Shop::page2() {
    for (ObjectRef* o : {&info, &frGold, &share, &Shop1}) (*o)->setActive(false);
    Shop2->setActive(true);
}

} // namespace tw
