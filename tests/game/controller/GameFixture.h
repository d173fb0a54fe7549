/*
 * Builds an engine with modules, fake services and a controller whose references are filled in,
 * and gives tests short ways to run frames and read the results. The fakes write the calls they
 * record into one shared list, so the order between ads and game services can be checked. Their
 * answers go through the Services queue and reach the controller in a later frame. Nothing starts
 * in the constructor: a test can still change the store, the fakes and the objects before it runs
 * the first frame.
 */
#pragma once
// A small scene for the controller: one object per reference field, four HUD labels, fake services.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/controller/GameCentr.h"
#include "game/controller/ScrollObjects.h"
#include "platform/core/Engine.h"
#include "platform/data/Settings.h"
#include "platform/services/Services.h"
#include "platform/store/ProgressStore.h"
#include "platform/ui/Widgets.h"

namespace tw::test {

// Answers as configured; every callback is queued on the Services module like the real providers'.
struct FakeGameServices : GameServicesClient {
    // Both pointers are borrowed from the fixture and must be set before the first call, since
    // they are used without a null check.
    Services* services = nullptr;
    std::vector<std::string>* calls = nullptr;
    bool signInOk = true;
    bool reportOk = true;
    bool signedIn = false;
    bool isUnderage = false;

    void activate() override { calls->push_back("activate"); }
    void setDebugLog(bool) override {}
    void authenticate(std::function<void(bool)> done) override {
        calls->push_back("authenticate");
        // The answer is fixed when the call is made; changing signInOk afterwards affects only
        // later sign-ins.
        const bool ok = signInOk;
        // A failed answer never clears an earlier sign-in, because the old value is combined with
        // the new one. A test that wants to be signed out sets signedIn itself.
        services->post([this, ok] { signedIn = signedIn || ok; }, [done, ok] { done(ok); });
    }
    bool isSignedIn() const override { return signedIn; }
    std::string userName() const override { return "Ann"; }
    std::string userId() const override { return "local-7"; }
    bool underage() const override { return isUnderage; }
    void reportScore(std::int64_t score, const std::string& board, std::function<void(bool)> done) override {
        calls->push_back("reportScore " + std::to_string(score) + " " + board);
        const bool ok = reportOk;
        services->post([done, ok] { done(ok); });
    }
    void reportProgress(const std::string& achievement, double progress) override {
        // The cast drops the decimals, so the entry reads "reportProgress a500 100" and not
        // "100.000000".
        calls->push_back("reportProgress " + achievement + " " + std::to_string(static_cast<int>(progress)));
    }
    // These operations leave no entry in the list, so a test cannot notice them there.
    void showLeaderboard(const std::string&) override {}
    void showLeaderboards() override {}
    void showAchievements() override {}
    void signOut() override {}
};

struct FakeAds : AdService {
    Services* services = nullptr;
    std::vector<std::string>* calls = nullptr;
    bool supported = true;
    bool initialized = false;
    bool ready = true;
    ShowResult result = ShowResult::Finished;

    bool isSupported() const override { return supported; }
    bool isInitialized() const override { return initialized; }
    void initialize(const std::string& gameId, bool testMode) override {
        calls->push_back("initialize " + gameId + (testMode ? " test" : " live"));
        // Takes effect at once, unlike a sign-in or a shown ad, whose results are queued.
        initialized = true;
    }
    // Any other placement name counts as not ready, whatever `ready` says.
    bool isReady(const std::string& placement) const override { return ready && placement == "rewardedVideo"; }
    void show(const std::string& placement, std::function<void(ShowResult)> done) override {
        calls->push_back("show " + placement);
        const ShowResult r = result;
        services->post([done, r] { done(r); });
    }
};

class GameFixture : public ::testing::Test {
public:
    // A reference missing from this list stays unset, and active and setActive would then follow
    // an empty reference. Some names differ only in case, such as shop and Shop or buttons and
    // Buttons, and are separate fields.
    static constexpr ObjectRef GameCentr::*kRefs[] = {
        &GameCentr::GameName, &GameCentr::AdsBt,     &GameCentr::shop,         &GameCentr::shop1,
        &GameCentr::shop2,    &GameCentr::Rounds1,   &GameCentr::Rounds2,      &GameCentr::persBG,
        &GameCentr::GoldShow, &GameCentr::PlayGames, &GameCentr::buttons,      &GameCentr::v1,
        &GameCentr::v2,       &GameCentr::title,     &GameCentr::pers,         &GameCentr::pers1,
        &GameCentr::pers2,    &GameCentr::pers3,     &GameCentr::Light,        &GameCentr::Records,
        &GameCentr::Gold,     &GameCentr::Scene1,    &GameCentr::Scene2,       &GameCentr::Scene3,
        &GameCentr::Scene4,   &GameCentr::PauseMenu, &GameCentr::Lose_Buttons, &GameCentr::Score,
        &GameCentr::Joystick, &GameCentr::Exit,      &GameCentr::level,        &GameCentr::Shop,
        &GameCentr::Buttons,  &GameCentr::info,      &GameCentr::info1,        &GameCentr::share,
        &GameCentr::FreeGold, &GameCentr::FrGold,    &GameCentr::Comp100,      &GameCentr::Comp500};

    Engine engine{{.echoLog = false}};
    std::vector<std::string> calls;
    // These pointers do not own anything. The engine, the services and the scene own the objects,
    // which therefore live as long as the fixture's engine.
    ProgressStore* store = nullptr;
    Services* services = nullptr;
    FakeGameServices* client = nullptr;
    FakeAds* ads = nullptr;
    GameCentr* gc = nullptr;
    scrollobjects* strip = nullptr;

    GameFixture() {
        // Short, distinct ids make the recorded calls readable and show when the wrong one is
        // reported.
        auto ids = std::make_unique<GPGSIds>();
        ids->leaderboard_the_most_nimble_bouncer = "lb";
        ids->achievement_score_500_points = "a500";
        ids->achievement_score_1000_points = "a1000";
        ids->achievement_score_2000_points = "a2000";
        ids->achievement_hold_on_one_minute = "min1";
        ids->achievement_hold_on_two_minutes = "min2";
        ids->achievement_hold_on_for_three_minutes = "min3";
        ids->achievement_open_the_night_scenes = "night";
        ids->achievement_open_the_desert_scene = "desert";
        engine.addModule(std::move(ids));

        engine.registry().add<GameCentr>("GameCentr");
        engine.registry().add<Label>("Label");
        engine.registry().add<scrollobjects>("scrollobjects");
        engine.registry().add<RectTransform>("RectTransform");

        store = &engine.addModule(std::make_unique<ProgressStore>(engine.log()));
        // An in-memory store starts empty and leaves no file, so tests do not see each other's
        // progress.
        store->open(":memory:");
        engine.addModule(
            std::make_unique<Settings>(Settings::fromText("settings.json", R"({"ads": {"gameId": "G1"}})")));
        services = &engine.addModule(std::make_unique<Services>());
        auto gs = std::make_unique<FakeGameServices>();
        gs->services = services;
        gs->calls = &calls;
        // The plain pointer has to be taken before the move, which leaves gs empty. The same goes
        // for ads below.
        client = gs.get();
        services->setGameServices(std::move(gs));
        auto ad = std::make_unique<FakeAds>();
        ad->services = services;
        ad->calls = &calls;
        ads = ad.get();
        services->setAds(std::move(ad));

        Scene& scene = engine.scene();
        SceneObject& host = scene.createObject("GameCentr");
        gc = &scene.addComponent<GameCentr>(host);
        int n = 0;
        // The objects are called ref0, ref1 and so on in the order of kRefs; failure messages show
        // these names.
        for (auto member : kRefs) gc->*member = scene.createObject("ref" + std::to_string(n++)).ref();
        scene.addComponent<RectTransform>(*gc->buttons); // the strip slides its layout rectangle
        // Has to come after the loop above, which gives `buttons` its object.
        strip = &scene.addComponent<scrollobjects>(*gc->buttons);
        gc->score = label("ScoreText");
        gc->record = label("RecordText");
        gc->Golds = label("GoldsText");
        gc->GoldsShow = label("GoldsShowText");
    }

    Ref<Label> label(const char* name) {
        SceneObject& o = engine.scene().createObject(name);
        return Ref<Label>(o.ref(), &engine.scene().addComponent<Label>(o));
    }
    // A button operation of the controller, as a binding would call it. (std::invoke: GCC 12's UBSan misreads
    // a direct pointer-to-member call on a fixture member as a misaligned access.)
    void call(void (GameCentr::*operation)()) { std::invoke(operation, *gc); }
    // Reads the object's own switch, so a hidden parent makes no difference.
    bool active(ObjectRef GameCentr::*member) const { return (gc->*member)->activeSelf(); }
    void setActive(ObjectRef GameCentr::*member, bool on) { (gc->*member)->setActive(on); }
    // Runs frames of `dt` seconds until `seconds` of real time have passed.
    void run(double seconds, double dt = 1.0 / 60) {
        // Adding 0.5 rounds to the nearest frame count. Without it, 0.3 / 0.1, which is slightly
        // below 3 in floating point, would be cut to 2 frames. With the default step, run(5) makes
        // 300 frames.
        const long frames = static_cast<long>(seconds / dt + 0.5);
        for (long i = 0; i < frames; ++i) engine.frame(dt);
    }
    // The controller starts in the first frame and its sign-in answer arrives in the second; after a
    // little more than a second the ad button's routine is over too.
    void startUp(bool signIn = true) {
        // Must be set before the first frame, because the sign-in request sent there already fixes
        // its answer.
        client->signInOk = signIn;
        engine.frame(0.02);
        run(1.1, 0.1);
    }
    // Hands over the list and leaves an empty one, so each result covers only the calls since the
    // last one. Tests also use it just to discard entries.
    std::vector<std::string> takeCalls() { return std::exchange(calls, {}); }
    std::vector<std::string> logLines() {
        std::vector<std::string> out;
        // Takes only lines not fetched before, so reading the log also clears it for the next
        // check.
        for (const auto& l : engine.log().takeNew()) out.push_back(l.text);
        return out;
    }
};

} // namespace tw::test
