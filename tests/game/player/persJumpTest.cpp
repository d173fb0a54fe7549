#include "PlayerFixture.h"

using namespace tw;
using tw::test::PlayerFixture;
using tw::test::playerScene;

namespace {

TEST_F(PlayerFixture, HorizontalVelocityIsInputTimesSpeedWithTheVerticalVelocityKept) {
    load();
    engine.frame(0); // start
    script.setAxis("Horizontal", 1);
    at("/Player").setPosition({0, 5, 0});
    body().setVelocity({0, 2.5f, 0});
    player().fixedUpdate();
    EXPECT_EQ(body().velocity(), Vec3(5, 2.5f, 0));
    EXPECT_FALSE(player().isGrounded); // the ground check is far above the road

    at("/Player").setPosition({0, 0.5f, 0});
    body().setVelocity({0, 0, 0});
    script.setAxis("Horizontal", -0.5f);
    frames(10);
    EXPECT_TRUE(player().isGrounded);
    EXPECT_FLOAT_EQ(player().moveInput(), -0.5f);
    EXPECT_FLOAT_EQ(body().velocity().x, -2.5f);
    EXPECT_NEAR(at("/Player").position().x, -0.5f, 1e-3); // ten steps of 0.05
}

TEST_F(PlayerFixture, WithJumpHeldOnTheGroundThePlayerJumpsLandsAndJumpsAgain) {
    load();
    script.hold("Jump");
    int takeoffs = 0;
    float highest = 0;
    bool wasUp = false;
    for (int i = 0; i < 150; ++i) {
        engine.frame(0.02);
        const float y = at("/Player").position().y;
        highest = std::max(highest, y);
        if (!wasUp && y > 0.6f) ++takeoffs;
        wasUp = y > 0.6f;
    }
    EXPECT_GE(takeoffs, 2);
    EXPECT_NEAR(highest, 0.5f + 10.0f * 10.0f / 60.0f, 0.3f); // v² / 2g above the road
    AudioSource& sound = *at("/Player").getComponent<AudioSource>();
    EXPECT_EQ(sound.clip.name(), "jump");
}

TEST_F(PlayerFixture, APlayerInTheAirTouchingNothingNeverJumps) {
    load();
    at("/Player").setPosition({0, 20, 0});
    script.hold("Jump");
    engine.frame(0);
    ASSERT_EQ(player().extraJumps(), 3);
    float last = 0;
    for (int i = 0; i < 30; ++i) {
        engine.frame(0.02);
        EXPECT_LT(body().velocity().y, last);
        last = body().velocity().y;
    }
}

TEST_F(PlayerFixture, AfterAWallContactTheNextContactStepJumpsOnlyWhenGrounded) {
    load(playerScene(R"(, { "name": "Wall", "tag": "wall" }, { "name": "Rock" })"));
    engine.frame(0);
    script.hold("Jump");
    Contact wall{&at("/Wall")}, rock{&at("/Rock")};
    struct Step {
        const Contact* touched;
        bool grounded;
        bool jumps;
    };
    const Step steps[] = {
        {&wall, false, true},  // the counter still holds 3 from before
        {&wall, false, false}, // the wall took it
        {&wall, true, true},   // the ground test gives it back
        {&wall, false, false},
        {&rock, false, false}, // still nothing to jump with, but another object restores the counter
        {&rock, false, true},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        body().setVelocity({1, -1, 0});
        player().isGrounded = steps[i].grounded;
        player().onCollisionStay(*steps[i].touched);
        EXPECT_EQ(body().velocity(), steps[i].jumps ? Vec3(0, 10, 0) : Vec3(1, -1, 0));
    }
}

// What the probe saw; kept outside the player, whose object is gone after the frame.
struct ProbeSight {
    bool seen = false;
    float vy = 0, timeScale = 0;
    bool sounding = false, loseShown = false, pauseShown = true;
};

// Sees the player in its contact steps, right after persJump.
class Probe : public Behaviour {
public:
    static inline ProbeSight sight;
    void onCollisionStay(const Contact& c) override {
        if (c.other->tag() != "monster" || sight.seen) return;
        auto& [seen, vy, timeScale, sounding, loseShown, pauseShown] = sight;
        seen = true;
        vy = object().getComponent<Rigidbody>()->velocity().y;
        timeScale = engine().time().timeScale();
        sounding = object().getComponent<AudioSource>()->isPlaying();
        loseShown = engine().scene().findByPath("/Canvas/fon_lose")->activeSelf() &&
                    engine().scene().findByPath("/Canvas/Lose_Buttons")->activeSelf();
        pauseShown = engine().scene().findByPath("/Canvas/PauseMenu")->activeSelf();
    }
};

TEST_F(PlayerFixture, AMonsterTouchedWhileJumpIsHeldGivesTheJumpAndTheDeathInTheSameStep) {
    engine.registry().add<Probe>("Probe");
    load(playerScene("", "monster", R"(, { "type": "Probe" })"));
    Probe::sight = {};
    const ProbeSight& probe = Probe::sight;
    const ObjectRef playerRef = at("/Player").ref();
    script.hold("Jump");
    controller().detectLoss();
    EXPECT_FALSE(controller().onDeath);

    engine.frame(0.02); // one fixed step: the player touches the road, which is a monster here
    ASSERT_TRUE(probe.seen);
    EXPECT_EQ(probe.vy, 10.0f);
    EXPECT_TRUE(probe.sounding);
    EXPECT_FLOAT_EQ(probe.timeScale, 0.1f);
    EXPECT_TRUE(probe.loseShown);
    EXPECT_FALSE(probe.pauseShown);
    EXPECT_EQ(logged("Player Lose"), 1u);
    EXPECT_FALSE(playerRef.alive()) << "gone at the end of the frame";

    controller().detectLoss(); // what the controller does in its next frame
    EXPECT_TRUE(controller().onDeath);
    engine.frame(0.02);
    EXPECT_FLOAT_EQ(engine.time().deltaTime(), 0.002f); // the game runs at a tenth of its speed
}

TEST_F(PlayerFixture, AMissingBodyIsReportedWithTheObjectsPath) {
    load(R"({ "input": { "axes": ["Horizontal"], "buttons": ["Jump"] }, "objects": [
      { "name": "Ghost", "components": [ { "type": "persJump", "groundCheck": "/Ghost" } ] } ] })");
    frames(1);
    EXPECT_EQ(logged("error: /Ghost persJump.fixedUpdate: no Rigidbody on /Ghost"), 1u);
}

} // namespace

// A press in the air is kept for 100 ms until the next contact step; a press up to 80 ms after the last
// contact, while falling, still jumps. Physics steps of 20 ms, driven one by one.
TEST_F(PlayerFixture, APressJustBeforeLandingOrJustOffAnEdgeStillJumps) {
    load(playerScene(R"(, { "name": "Rock" })"));
    engine.frame(0);
    const Contact rock{&at("/Rock")};
    const struct {
        const char* name;
        bool pressBeforeLanding; // else: the press comes after leaving the rock
        int stepsBetween;        // physics steps from the press to the landing, or from the last contact to the press
        bool jumps;
    } cases[] = {
        {"pressed 20 ms before landing", true, 1, true},
        {"pressed 100 ms before landing", true, 5, true},
        {"pressed 120 ms before landing: dropped", true, 6, false},
        {"pressed in the step the rock was left", false, 1, true},
        {"pressed 20 ms after the edge", false, 2, true},
        {"pressed 80 ms after the edge", false, 5, true},
        {"pressed 100 ms after the edge: too late", false, 6, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Standing on the rock for a while, the button free.
        script.release("Jump");
        for (int i = 0; i < 3; ++i) {
            player().fixedUpdate();
            player().onCollisionStay(rock);
        }
        const Vec3 falling{0, -2, 0};
        if (c.pressBeforeLanding) {
            for (int i = 0; i < 10; ++i) player().fixedUpdate(); // in the air, well past the grace
            script.hold("Jump");
            body().setVelocity(falling);
            player().fixedUpdate();
            script.release("Jump");
            for (int i = 1; i < c.stepsBetween; ++i) player().fixedUpdate();
            body().setVelocity(falling);
            player().fixedUpdate();
            player().onCollisionStay(rock); // the landing
        } else {
            for (int i = 1; i < c.stepsBetween; ++i) player().fixedUpdate();
            body().setVelocity(falling);
            script.hold("Jump");
            player().fixedUpdate();
            player().fixedUpdate(); // no contact came in the step of the press
        }
        EXPECT_EQ(body().velocity().y, c.jumps ? 10.0f : -2.0f);
    }
}

TEST_F(PlayerFixture, APressWhileStandingJumpsInTheContactStepOnlyAndAJumpIsNotRepeatedInTheAir) {
    load(playerScene(R"(, { "name": "Rock" })"));
    engine.frame(0);
    const Contact rock{&at("/Rock")};
    player().fixedUpdate();
    player().onCollisionStay(rock);
    body().setVelocity({0, 0, 0});
    script.hold("Jump");
    player().fixedUpdate();
    EXPECT_EQ(body().velocity().y, 0.0f) << "touching: the physics step leaves the jump to the contact step";
    player().onCollisionStay(rock);
    EXPECT_EQ(body().velocity().y, 10.0f);
    // Off the rock and rising: a second press is no grace jump.
    script.release("Jump");
    player().fixedUpdate();
    body().setVelocity({0, 4, 0});
    script.hold("Jump");
    player().fixedUpdate();
    EXPECT_EQ(body().velocity().y, 4.0f);
}
