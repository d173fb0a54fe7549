/*
 * Checks the menu's buttons: starting a scene, buying a locked one and switching panels. The tests
 * first put the objects into the state opposite to the expected one, press a button by calling its
 * method, and compare. Most effects are read straight after the call, without a frame in between;
 * only the unlock flag reaches the store with the next frame. The fixture begins signed in, and
 * tests of the signed-out case switch that off.
 */
#include <gmock/gmock.h>

#include "GameFixture.h"

using namespace tw;
using namespace tw::test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using Member = ObjectRef GameCentr::*;
struct Expect {
    Member target;
    bool active;
};

class SceneSelectionTest : public GameFixture {
public:
    // Starting up here also lets the ad button's routine end, so later differences in the routine
    // count come from the pressed button alone.
    SceneSelectionTest() { startUp(true); }
    // Puts every target in the opposite state first, so that a step left out shows.
    void prepare(const std::vector<Expect>& expected) {
        for (const auto& e : expected) setActive(e.target, !e.active);
    }
    void check(const std::vector<Expect>& expected, const char* what) {
        // The name printed is the fixture's "ref" name, whose number is the field's position in
        // kRefs.
        for (const auto& e : expected) EXPECT_EQ(active(e.target), e.active) << what << ": " << (gc->*e.target)->name();
    }
};

// Lists what any scene start switches. The player is added only where the scene shows it, so for
// the others the caller has to check separately that it stays hidden.
std::vector<Expect> runStart(Member root, bool withPlayer) {
    std::vector<Expect> e = {
        {&GameCentr::GameName, false}, {&GameCentr::GoldShow, false}, {&GameCentr::PlayGames, false},
        {&GameCentr::AdsBt, false},    {&GameCentr::level, false},    {&GameCentr::Score, true},
        {&GameCentr::Exit, false},     {&GameCentr::title, false},    {&GameCentr::info1, false},
        {&GameCentr::share, false},    {&GameCentr::Joystick, true},  {root, true},
        {&GameCentr::Light, true},     {&GameCentr::Records, true},   {&GameCentr::Gold, true},
        {&GameCentr::PauseMenu, true}};
    if (withPlayer) e.push_back({&GameCentr::pers, true});
    return e;
}

struct StartCase {
    void (GameCentr::*button)();
    Member root;
    Member otherRoot; // must stay hidden
};

TEST_F(SceneSelectionTest, SceneButtonsStartARun) {
    // Both flags are 1 because scenes 3 and 4 would otherwise open the shop instead of starting.
    gc->round = 1;
    gc->round2 = 1;
    const StartCase cases[] = {{&GameCentr::Scene1Bt, &GameCentr::Scene1, &GameCentr::Scene2},
                               {&GameCentr::Scene2Bt, &GameCentr::Scene2, &GameCentr::Scene1},
                               {&GameCentr::Scene3Bt, &GameCentr::Scene3, &GameCentr::Scene4},
                               {&GameCentr::Scene4Bt, &GameCentr::Scene4, &GameCentr::Scene3}};
    int n = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE("scene " + std::to_string(n));
        // Compares before it increments, so it is true in the first pass only, and the trace line
        // above still shows the current number.
        const bool scene1 = n++ == 1;
        const auto expected = runStart(c.root, scene1);
        prepare(expected);
        setActive(&GameCentr::pers, false);
        setActive(c.otherRoot, false);
        // The same controller serves all four cases, so the results of the previous start are
        // cleared; otherwise its Starts, checkPos and speed would satisfy the checks again.
        gc->Starts = false;
        strip->checkPos = 0;
        strip->speed = 0;
        // No frame runs between the cases, so routines from earlier starts are still counted.
        // Hence the check looks for one more than before and not for a fixed number.
        const std::size_t routines = engine.routines().count();
        call(c.button);
        check(expected, "run start");
        EXPECT_EQ(active(&GameCentr::pers), scene1) << "only scene 1 shows its player";
        EXPECT_FALSE(active(c.otherRoot));
        EXPECT_TRUE(gc->Starts);
        EXPECT_FLOAT_EQ(strip->checkPos, -125);
        EXPECT_FLOAT_EQ(strip->speed, -10);
        EXPECT_EQ(engine.routines().count(), routines + 1) << "the survival routine runs";
    }
}

// Scene3 depends on round and Scene4 on round2, so the two values test an unset flag and a wrong
// one. A locked button must neither set Starts nor add a survival routine.
TEST_F(SceneSelectionTest, LockedSceneOpensTheShopUntilUnlocked) {
    const std::vector<Expect> locked = {
        {&GameCentr::level, false}, {&GameCentr::shop, true}, {&GameCentr::persBG, false}};
    const std::pair<void (GameCentr::*)(), int> flags[] = {{&GameCentr::Scene3Bt, 0}, {&GameCentr::Scene4Bt, 2}};
    gc->round = 0;
    gc->round2 = 2; // any value but 1 keeps the scene locked
    for (const auto& [button, flag] : flags) {
        prepare(locked);
        setActive(&GameCentr::Scene3, false);
        setActive(&GameCentr::Scene4, false);
        const std::size_t routines = engine.routines().count();
        call(button);
        check(locked, "locked scene");
        EXPECT_FALSE(gc->Starts);
        EXPECT_FALSE(active(&GameCentr::Scene3));
        EXPECT_FALSE(active(&GameCentr::Scene4));
        EXPECT_EQ(engine.routines().count(), routines);
    }
    gc->gold = 1000;
    // BuyScene1BT unlocks Scene3, not Scene1. The flag in the field is enough for the button: no
    // frame is needed between buying and starting.
    gc->BuyScene1BT();
    gc->Scene3Bt();
    EXPECT_TRUE(gc->Starts);
    EXPECT_TRUE(active(&GameCentr::Scene3));
}

// Starts the run through the real button instead of setting Starts. Five frames of 0.25 s then
// pass the one-second limit once.
TEST_F(SceneSelectionTest, TimeScoreTicksOnceARunStarts) {
    gc->Scene2Bt();
    run(1.25, 0.25);
    EXPECT_EQ(gc->Score_Player, 1);
}

// One row for each purchase: the button, the flag it sets, the key that flag is stored under, the
// price, and the objects it shows and hides.
struct UnlockCase {
    const char* name;
    void (GameCentr::*button)();
    std::int32_t GameCentr::*flag;
    const char* key;
    std::int32_t price;
    Member mark;
    Member hidden;
    const char* achievement;
};

// ctest names the cases by this, not by their bytes.
void PrintTo(const UnlockCase& c, std::ostream* os) { *os << c.name; }

const UnlockCase kUnlocks[] = {
    {"Scene3", &GameCentr::BuyScene1BT, &GameCentr::round, "Round", 1000, &GameCentr::v1, &GameCentr::Rounds1, "night"},
    {"Scene4", &GameCentr::BuyScene2BT, &GameCentr::round2, "Round2", 2000, &GameCentr::v2, &GameCentr::Rounds2,
     "desert"},
};

class UnlockTest : public SceneSelectionTest, public ::testing::WithParamInterface<UnlockCase> {
public:
    // GoogleTest sets the parameter before it constructs the fixture, so it can already be read in
    // this initializer.
    const UnlockCase& u = GetParam();
    // Sets up the look of a locked scene with the short-of-gold page closed, so that both an
    // unlock and a refusal change something visible.
    void prepareMarks() {
        setActive(u.mark, false);
        setActive(u.hidden, true);
        setActive(&GameCentr::shop1, false);
        setActive(&GameCentr::shop2, true);
    }
    void expectUnlocked() {
        EXPECT_TRUE(active(u.mark));
        EXPECT_FALSE(active(u.hidden));
        EXPECT_EQ(gc->*u.flag, 1);
        EXPECT_FALSE(active(&GameCentr::shop1));
    }
};

// Having exactly the price is enough. Gold is stored by the button itself, while the flag changes
// only in the field until the frame step writes it.
TEST_P(UnlockTest, ExactPriceUnlocksSignedOut) {
    client->signedIn = false;
    prepareMarks();
    gc->gold = u.price;
    takeCalls();
    call(u.button);
    expectUnlocked();
    EXPECT_EQ(gc->gold, 0);
    EXPECT_EQ(store->getInt("gold"), 0) << "gold is stored at once";
    EXPECT_NE(store->getInt(u.key), 1) << "the flag reaches the store with the next frame";
    engine.frame(0.02);
    EXPECT_EQ(store->getInt(u.key), 1);
    EXPECT_THAT(takeCalls(), IsEmpty());
}

// The full price is taken and 50 comes back with the achievement: 1007 - 1000 + 50 = 57, and
// likewise 2007 - 2000 + 50 = 57.
TEST_P(UnlockTest, SignedInTheNetCostIsFiftyLess) {
    prepareMarks();
    gc->gold = u.price + 7;
    takeCalls();
    call(u.button);
    expectUnlocked();
    EXPECT_EQ(gc->gold, 57);
    EXPECT_EQ(store->getInt("gold"), 57);
    EXPECT_THAT(takeCalls(), ElementsAre(std::string("reportProgress ") + u.achievement + " 100"));
}

TEST_P(UnlockTest, TooLittleGoldOpensTheShortPageOnly) {
    prepareMarks();
    gc->gold = u.price - 1;
    // A value unlike the gold in the field, so that any write during the refused purchase would
    // show. One coin short, 999 or 1999, must change neither copy.
    store->setInt("gold", 3);
    takeCalls();
    call(u.button);
    EXPECT_TRUE(active(&GameCentr::shop1));
    EXPECT_FALSE(active(&GameCentr::shop2));
    EXPECT_FALSE(active(u.mark));
    EXPECT_TRUE(active(u.hidden));
    EXPECT_EQ(gc->gold, u.price - 1);
    EXPECT_EQ(store->getInt("gold"), 3);
    EXPECT_EQ(gc->*u.flag, 0);
    EXPECT_THAT(takeCalls(), IsEmpty());
}

// Pressing again still sets the marks right, but takes no gold and reports no achievement. The
// 5000 would cover either price, so only the flag can prevent the charge.
TEST_P(UnlockTest, AlreadyUnlockedMovesNoGold) {
    prepareMarks();
    gc->*u.flag = 1;
    gc->gold = 5000;
    takeCalls();
    call(u.button);
    expectUnlocked();
    EXPECT_EQ(gc->gold, 5000);
    EXPECT_TRUE(active(&GameCentr::shop2));
    EXPECT_THAT(takeCalls(), IsEmpty());
}

// A flag of 2 counts as locked, so the price is charged and the flag becomes 1; the second press
// then finds the scene unlocked.
TEST_P(UnlockTest, AStrayFlagIsRepairedToOne) {
    client->signedIn = false;
    prepareMarks();
    gc->*u.flag = 2;
    gc->gold = u.price;
    call(u.button);
    expectUnlocked();
    EXPECT_EQ(gc->gold, 0);
    call(u.button);
    EXPECT_EQ(gc->gold, 0) << "the price is taken once";
}

// Names the cases after the scene that becomes playable, not after the number in the button's
// method.
INSTANTIATE_TEST_SUITE_P(Scenes, UnlockTest, ::testing::ValuesIn(kUnlocks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneSelectionTest, PanelsShowAndHideTheirObjects) {
    struct Panel {
        const char* name;
        void (GameCentr::*op)();
        std::vector<Expect> expected;
    };
    const Panel panels[] = {
        {"GoldFree",
         &GameCentr::GoldFree,
         {{&GameCentr::FreeGold, true},
          {&GameCentr::FrGold, false},
          {&GameCentr::Buttons, false},
          {&GameCentr::info1, false},
          {&GameCentr::share, false},
          {&GameCentr::GameName, false},
          {&GameCentr::persBG, false}}},
        {"Info",
         &GameCentr::Info,
         {{&GameCentr::info, true},
          {&GameCentr::Buttons, false},
          {&GameCentr::GameName, false},
          {&GameCentr::persBG, false},
          {&GameCentr::share, false}}},
        {"ExitBt",
         &GameCentr::ExitBt,
         {{&GameCentr::level, false}, {&GameCentr::buttons, true}, {&GameCentr::GameName, true}}},
        {"GoldBT",
         &GameCentr::GoldBT,
         {{&GameCentr::Shop, true},
          {&GameCentr::Buttons, false},
          {&GameCentr::GameName, false},
          {&GameCentr::persBG, false}}},
    };
    for (const auto& p : panels) {
        prepare(p.expected);
        // Only GoldFree hides info1. For the other panels it is switched on here and must still be
        // on afterwards, which shows that they leave it alone.
        setActive(&GameCentr::info1, true);
        call(p.op);
        check(p.expected, p.name);
        if (std::string(p.name) != "GoldFree") {
            EXPECT_TRUE(active(&GameCentr::info1)) << p.name;
        }
    }
}

TEST_F(SceneSelectionTest, StripWithoutSliderIsAClearError) {
    SceneObject& bare = engine.scene().createObject("Strip");
    // Replaces the strip by an object without the slider component. The expected message names
    // both the field and the object's path in the scene, so a wrongly wired scene can be found
    // from the text.
    gc->buttons = bare.ref();
    try {
        gc->Scene1Bt();
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "'buttons' (/Strip) has no scrollobjects component");
    }
}

} // namespace
