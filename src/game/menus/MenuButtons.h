#pragma once
#include "game/controller/GameCentr.h"
#include "game/menus/ButtonKit.h"
#include "platform/core/Describe.h"
#include "platform/core/Ref.h"
#include "platform/ui/Widgets.h"

namespace tw {

// General menu buttons, by the object's name: "Restart", "Music", "Exit", "Exit1" (leave the level panel),
// "Shop" (open the shop). Other names only play the click sound.
class buttons : public PressFeedback {
public:
    SpriteRef mus_on, mus_off;
    ObjectRef shops, GameName, Buttons, persBG;
    ObjectRef GameCentr; // shown with the shop; a plain object
    ObjectRef level, info, share, frGold;

    buttons() : PressFeedback(1.05f) {}
    static void describe(Describe<buttons>& d);
    void start() override;
    void onPointerClick() override;

private:
    void restart();
    void music();
    void exit();
    void exit1();
    void shop();
};

// The play button: swaps the main menu for the level panel and marks the locked scenes. Silent.
class buttonsPlay : public PressFeedback {
public:
    ObjectRef GameName, level, gold3000, gold1000, Buttons, persBG, info, share, frGold;
    Ref<tw::GameCentr> sc;

    buttonsPlay() : PressFeedback(1.05f) {}
    static void describe(Describe<buttonsPlay>& d);
    void onPointerClick() override { showLandscapes(); }
    // Hides the main menu and shows the landscapes to choose from (a click; "Play again" before its run).
    void showLandscapes();
};

// The shop's own buttons, by the object's name: "ExitFr", "Exit", "Shop1", "Shop2"; "Map1", "Map2",
// "Character" and other names only play the click sound.
class Shop : public PressFeedback {
public:
    ObjectRef shops, Buttons, GameName, persBG, Shop2, Shop1, info, share, AdsBt, frGold;

    Shop() : PressFeedback(1.03f) {}
    static void describe(Describe<Shop>& d);
    void onPointerClick() override;

private:
    void exitFr();
    void exit();
    void page1();
    void page2();
    void showMainMenu();
};

} // namespace tw
