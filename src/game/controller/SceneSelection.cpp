// The operations of the scene's menu buttons: starting a run, unlocking scenes with gold, the panels.
#include <span>
#include <stdexcept>

#include "game/controller/GameCentr.h"
#include "game/controller/ScrollObjects.h"
#include "game/controller/StoreKeys.h"
#include "platform/core/Engine.h"
#include "platform/core/Saturating.h"
#include "platform/store/ProgressStore.h"

namespace tw {

namespace {

using Member = ObjectRef GameCentr::*;

// One step of a panel change. The target is a pointer to a member, not to an object, so the tables
// can be compile-time constants and apply() can run them on the controller it is given.
struct Visibility {
    Member target;
    bool show;
};

void apply(GameCentr& gc, std::span<const Visibility> steps) {
    for (const Visibility& s : steps) (gc.*s.target)->setActive(s.show);
}

// A run start: these, then the scene root (and scene 1's player), then the tail.
constexpr Visibility kRunHead[] = {
    {&GameCentr::GameName, false}, {&GameCentr::GoldShow, false}, {&GameCentr::PlayGames, false},
    {&GameCentr::AdsBt, false},    {&GameCentr::level, false},    {&GameCentr::Score, true},
    {&GameCentr::Exit, false},     {&GameCentr::title, false},    {&GameCentr::info1, false},
    {&GameCentr::share, false},    {&GameCentr::Joystick, true},
};
constexpr Visibility kRunTail[] = {
    {&GameCentr::Light, true}, {&GameCentr::Records, true}, {&GameCentr::Gold, true}, {&GameCentr::PauseMenu, true}};
// Shown in place of a run when the chosen scene is still locked: the shop takes over from the
// level panel.
constexpr Visibility kLocked[] = {{&GameCentr::level, false}, {&GameCentr::shop, true}, {&GameCentr::persBG, false}};

constexpr Visibility kGoldFree[] = {{&GameCentr::FreeGold, true}, {&GameCentr::FrGold, false},
                                    {&GameCentr::Buttons, false}, {&GameCentr::info1, false},
                                    {&GameCentr::share, false},   {&GameCentr::GameName, false},
                                    {&GameCentr::persBG, false}};
constexpr Visibility kInfo[] = {{&GameCentr::info, true},
                                {&GameCentr::Buttons, false},
                                {&GameCentr::GameName, false},
                                {&GameCentr::persBG, false},
                                {&GameCentr::share, false}};
// Lower-case buttons is the object that carries the menu strip, not the Buttons that the other
// panels hide.
constexpr Visibility kExit[] = {{&GameCentr::level, false}, {&GameCentr::buttons, true}, {&GameCentr::GameName, true}};
constexpr Visibility kGoldShop[] = {
    {&GameCentr::Shop, true}, {&GameCentr::Buttons, false}, {&GameCentr::GameName, false}, {&GameCentr::persBG, false}};

// Where the menu strip slides to when a run starts.
constexpr float kStripAwayPos = -125;
// Negative because the strip moves down. scrollobjects rests only when y equals the target
// exactly, so the way to -125 must be a whole number of 10-unit steps: from 5 it takes 13 frames,
// while from 0 it would step past.
constexpr float kStripAwaySpeed = -10;

constexpr std::int32_t kUnlockBonus = 50;

} // namespace

struct GameCentr::SceneStart {
    Member root;
    Member player;                 // shown with the root; null when the scene data shows it
    std::int32_t GameCentr::*lock; // must be exactly 1 to play; null when always open
};

// What one purchase needs. The mark is shown and the hidden object switched off once the scene is
// open. The achievement is a reference to the engine's identifier string, so the struct is meant
// to last for the call only.
struct GameCentr::SceneUnlock {
    std::int32_t GameCentr::*flag;
    std::int32_t price;
    Member mark;
    Member hidden;
    const std::string& achievement;
};

void GameCentr::startRun(const SceneStart& scene) {
    // Tested before anything changes, so pressing a locked scene leaves Starts alone and no
    // survival routine begins.
    if (scene.lock && this->*scene.lock != 1) {
        apply(*this, kLocked);
        return;
    }
    // From here tickTimeScore() counts, and ShowAdsCOR() no longer brings up the video button.
    Starts = true;
    apply(*this, kRunHead);
    (this->*scene.root)->setActive(true);
    if (scene.player) (this->*scene.player)->setActive(true);
    apply(*this, kRunTail);

    auto* strip = buttons->getComponent<scrollobjects>();
    if (!strip) throw std::runtime_error("'buttons' (" + buttons->path() + ") has no scrollobjects component");
    strip->checkPos = kStripAwayPos;
    strip->speed = kStripAwaySpeed;
    spawn();
}

void GameCentr::Scene1Bt() { startRun({&GameCentr::Scene1, &GameCentr::pers, nullptr}); }
void GameCentr::Scene2Bt() { startRun({&GameCentr::Scene2, nullptr, nullptr}); }
// round opens this scene and round2 the next one, the same flags that BuyScene1BT() and
// BuyScene2BT() set.
void GameCentr::Scene3Bt() { startRun({&GameCentr::Scene3, nullptr, &GameCentr::round}); }
void GameCentr::Scene4Bt() { startRun({&GameCentr::Scene4, nullptr, &GameCentr::round2}); }

void GameCentr::unlock(const SceneUnlock& scene) {
    std::int32_t& flag = this->*scene.flag;
    // Already open: the objects are brought in line and no gold is taken a second time.
    if (flag == 1) {
        (this->*scene.mark)->setActive(true);
        (this->*scene.hidden)->setActive(false);
        return;
    }
    // Holding exactly the price is enough: 1000 gold buys the first unlock and leaves 0, so the
    // subtraction below cannot go negative.
    if (gold < scene.price) {
        shop2->setActive(false);
        shop1->setActive(true);
        return;
    }
    ProgressStore& store = engine().module<ProgressStore>();
    gold -= scene.price;
    // Writes the gold only; the flag set below goes to the store with the next writeCounters(),
    // which notices the changed round or round2.
    store.setInt(keys::gold, gold);
    (this->*scene.mark)->setActive(true);
    (this->*scene.hidden)->setActive(false);
    // Set, not incremented: a stored flag of another value is repaired instead of leaving the scene locked.
    flag = 1;
    GameServicesClient& client = gameServices();
    // The bonus comes only with a sign-in: 1200 gold less a price of 1000 leaves 200, or 250 when
    // signed in. goldFromPlay_ stays as it is, since this gold was not earned by playing.
    if (client.isSignedIn()) {
        client.reportProgress(scene.achievement, 100.0);
        addSaturated(gold, kUnlockBonus);
        store.setInt(keys::gold, gold);
    }
}

void GameCentr::BuyScene1BT() {
    unlock({&GameCentr::round, 1000, &GameCentr::v1, &GameCentr::Rounds1, ids().achievement_open_the_night_scenes});
}
void GameCentr::BuyScene2BT() {
    unlock({&GameCentr::round2, 2000, &GameCentr::v2, &GameCentr::Rounds2, ids().achievement_open_the_desert_scene});
}

void GameCentr::GoldFree() { apply(*this, kGoldFree); }
void GameCentr::Info() { apply(*this, kInfo); }
void GameCentr::ExitBt() { apply(*this, kExit); }
void GameCentr::GoldBT() { apply(*this, kGoldShop); }

} // namespace tw
