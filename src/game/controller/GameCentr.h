#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "game/controller/GPGSIds.h"
#include "platform/core/Describe.h"
#include "platform/core/Routine.h"
#include "platform/core/SceneObject.h"
#include "platform/services/Services.h"
#include "platform/ui/Widgets.h"

namespace tw {

// The game controller: the run's state, the in-memory owner of the progress counters, the HUD texts,
// and the operations the scene's buttons call to start runs, unlock scenes and open panels.
class GameCentr : public Behaviour {
public:
    // References assigned by the scene, in their declared order.
    ObjectRef GameName, AdsBt, shop, shop1, shop2, Rounds1, Rounds2, persBG, GoldShow, PlayGames, buttons, v1, v2,
        title, pers, pers1, pers2, pers3, Light, Records, Gold, Scene1, Scene2, Scene3, Scene4, PauseMenu, Lose_Buttons,
        Score, Joystick, Exit, level, Shop, Buttons, info, info1, share, FreeGold, FrGold, Comp100, Comp500;

    std::int32_t Score_Player = 0;
    std::int32_t Score_ring = 0;
    std::int32_t Record = 0;
    std::int32_t gold = 0;
    std::int32_t round = 0;
    std::int32_t round2 = 0;
    std::int32_t sharing = 0;
    std::int32_t rating = 0;
    Ref<Label> score, record, Golds, GoldsShow;
    bool onDeath = false;
    float oldScale = 0;
    bool Starts = false;

    // The console identifiers (settings, built at start-up): the values of the same names in GPGSIds.
    const GPGSIds& ids() const { return GPGSIds::of(engine()); }

    static void describe(Describe<GameCentr>& d);

    void start() override;
    void update() override;
    void fixedUpdate() override;
    void onTriggerEnter(SceneObject& other) override;

    // Scene selection and unlocking.
    void Scene1Bt();
    void Scene2Bt();
    void Scene3Bt();
    void Scene4Bt();
    void BuyScene1BT();
    void BuyScene2BT();
    void GoldFree();
    void Info();
    void ExitBt();
    void GoldBT();
    // Manual sign-in and the rewarded video.
    void GooglePG();
    void ADSButton();

    void playerLose();
    void spawn(); // starts the survival-time routine
    Routine ShowAdsCOR();

    bool ADS() const { return ADS_; }
    float timer() const { return timer_; }
    // Gold that playing earned since the controller was made (coins of the time score, survival
    // rewards): the run's own gold, without what a video, a share or a purchase moved.
    std::int64_t goldFromPlay() const { return goldFromPlay_; }

    // Pieces of the frame step, in their order; public so the store traffic can be measured on its own.
    void detectLoss();
    void readCounters();
    void writeCounters();
    void setTexts();
    void tickTimeScore();
    void checkRecord();
    void showMarks();

    // Service callbacks (delivered on the main loop by the providers).
    void onSignIn(bool success);
    static void onManualSignIn(Engine& engine, bool success);
    void onVideoResult(ShowResult result);

private:
    struct SceneStart;
    struct SceneUnlock;
    void startRun(const SceneStart& scene);
    void unlock(const SceneUnlock& scene);
    Routine survival();
    GameServicesClient& gameServices() const;
    void storeGold();

    bool ADS_ = false;
    float timer_ = 0;
    std::int64_t goldFromPlay_ = 0;
    // The time scale a video shown during a run paused; negative while none is shown.
    float scaleBeforeVideo_ = -1;
    // What writeCounters() last wrote and the store's revision just after; the stored record as last read.
    struct Counters {
        std::int32_t score, round, round2, rating, sharing;
        bool operator==(const Counters&) const = default;
    };
    std::optional<Counters> written_;
    std::uint64_t writtenAt_ = 0;
    std::int32_t recordRead_ = 0;
    std::uint64_t recordReadAt_ = ~std::uint64_t{0};
    // The store's takeovers() when the counters were last read from it.
    std::uint64_t takeoversRead_ = 0;
    NumberText scoreText_, recordText_, goldText_, goldShowText_;
};

} // namespace tw
