/*
 * Runs the 3D physics world on small scenes and checks what the game sees of it: positions,
 * velocities, contacts, trigger entries and load errors. Each test loads JSON text, advances by
 * fixed steps of 0.02 s, and reads the objects and their Recorder notes. Between steps the tests
 * move, hide, copy, destroy or re-parent objects, and the world must follow them by the next step.
 * Gravity is 30 downward in these scenes, so fall times and resting heights can be worked out by
 * hand.
 */
#include <gtest/gtest.h>

#include "PhysicsFixture.h"

using namespace tw;
using tw::test::PhysicsFixture;

namespace {

// A floor whose top is at y = 0, a ball of radius 0.5 dropped from y = 3.
const char* kFloorAndBall = R"({
  "physics": { "gravity": [0, -30, 0] },
  "objects": [
    { "name": "Floor", "position": [0, -0.5, 0],
      "components": [ { "type": "BoxCollider", "size": [20, 1, 4] }, { "type": "Recorder" } ] },
    { "name": "Ball", "position": [0, 3, 0],
      "components": [ { "type": "Rigidbody" }, { "type": "SphereCollider", "radius": 0.5 }, { "type": "Recorder" } ] }
  ] })";

struct World3D : PhysicsFixture, ::testing::Test {};

TEST_F(World3D, GravityFromTheSceneFileAndOneStayPerTouchingPairPerStepToBothObjects) {
    load(kFloorAndBall);
    steps(10);
    EXPECT_NEAR(comp<Rigidbody>("/Ball").velocity().y, -6.0f, 1e-3); // 0.2 s of free fall at 30
    // The ball has fallen about 0.6 of the 2.5 between its lower side and the floor.
    EXPECT_TRUE(rec("/Ball").stays.empty());

    steps(90);
    EXPECT_NEAR(at("/Ball").position().y, 0.5f, 0.05f);
    // Counts are taken once the ball rests. Both sides must have heard of the contact equally
    // often, since a step reports a touching pair to each of its two objects.
    const std::size_t ball = rec("/Ball").stays.size(), floor = rec("/Floor").stays.size();
    EXPECT_GT(ball, 0u);
    EXPECT_EQ(ball, floor);
    EXPECT_EQ(rec("/Ball").stays.back(), "Floor");
    EXPECT_EQ(rec("/Floor").stays.back(), "Ball");
    EXPECT_GT(rec("/Ball").lastNormal.y, 0.9f); // from the floor toward the ball
    // The floor gets the same contact with the normal turned round: each object sees it pointing
    // toward itself.
    EXPECT_LT(rec("/Floor").lastNormal.y, -0.9f);

    engine.frame(0.1); // five fixed steps in one frame: five calls
    EXPECT_EQ(rec("/Ball").stays.size(), ball + 5);
}

TEST_F(World3D, TriggerEntersOnceAndAgainOnlyAfterSeparating) {
    load(R"({ "physics": { "gravity": [0, -30, 0] }, "objects": [
      { "name": "Floor", "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider", "size": [20, 1, 4] } ] },
      { "name": "Ball", "position": [0, 0.5, 0],
        "components": [ { "type": "Rigidbody" }, { "type": "SphereCollider", "radius": 0.5 }, { "type": "Recorder" } ] },
      { "name": "Zone", "position": [8, 0.5, 0],
        "components": [ { "type": "BoxCollider", "size": [1, 1, 1], "isTrigger": true }, { "type": "Recorder" } ] } ] })");
    steps(5);
    // The zone covers x from 7.5 to 8.5 and the ball reaches only to 0.5.
    EXPECT_TRUE(rec("/Ball").entries.empty());

    at("/Zone").setPosition({0, 0.5f, 0});
    steps(10);
    // The overlap lasts for ten steps and gives a single entry on each side.
    EXPECT_EQ(rec("/Ball").entries, std::vector<std::string>{"Zone"});
    EXPECT_EQ(rec("/Zone").entries, std::vector<std::string>{"Ball"});
    EXPECT_TRUE(rec("/Zone").stays.empty());           // a trigger reports entries, not contacts
    EXPECT_NEAR(at("/Ball").position().x, 0.0f, 1e-4); // and does not push

    at("/Zone").setPosition({8, 0.5f, 0});
    // The step is needed for a second entry: it is where the world sees the two apart. Moving the
    // zone away and back with no step between would look like one unbroken overlap.
    steps(1);
    at("/Zone").setPosition({0, 0.5f, 0});
    steps(1);
    EXPECT_EQ(rec("/Ball").entries.size(), 2u);

    at("/Zone").setActive(false); // hidden: out of the world; shown again: a new entry
    steps(1);
    at("/Zone").setActive(true);
    steps(1);
    EXPECT_EQ(rec("/Ball").entries.size(), 3u);
}

TEST_F(World3D, AVolumeBelowABodyGoesWithItWhenNothingElseMoves) {
    // The ball falls onto the floor; the net hanging beside it falls with it over the resting box. Only
    // the bodies move: the world follows the net all the same.
    load(R"({ "physics": { "gravity": [0, -30, 0] }, "objects": [
      { "name": "Floor", "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider", "size": [20, 1, 4] } ] },
      { "name": "Box", "position": [4, 0.5, 0],
        "components": [ { "type": "Rigidbody" }, { "type": "BoxCollider" }, { "type": "Recorder" } ] },
      { "name": "Ball", "position": [0, 8, 0],
        "components": [ { "type": "Rigidbody", "freezeRotation": "xyz" }, { "type": "SphereCollider", "radius": 0.5 } ],
        "children": [ { "name": "Net", "position": [4, 0, 0],
          "components": [ { "type": "BoxCollider", "size": [1, 1, 1], "isTrigger": true } ] } ] } ] })");
    // The ball has 7.5 to fall, which takes about 0.7 s of these 1.2 s. The net keeps its offset
    // of 4 to the side and comes down to y = 0.5, where the box lies; the frozen rotation keeps it
    // from swinging round the ball.
    steps(60);
    EXPECT_NEAR(at("/Ball").position().y, 0.5f, 0.05f);
    EXPECT_EQ(rec("/Box").entries, std::vector<std::string>{"Net"});
}

TEST_F(World3D, AVolumeHungBelowAFallingBodyLaterGoesWithIt) {
    // The net hangs in the air on its own until it is tied to the falling ball: from then on it falls with it
    // over the resting box, though only the bodies move.
    load(R"({ "physics": { "gravity": [0, -30, 0] }, "objects": [
      { "name": "Floor", "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider", "size": [20, 1, 4] } ] },
      { "name": "Box", "position": [4, 0.5, 0],
        "components": [ { "type": "Rigidbody" }, { "type": "BoxCollider" }, { "type": "Recorder" } ] },
      { "name": "Ball", "position": [0, 8, 0],
        "components": [ { "type": "Rigidbody", "freezeRotation": "xyz" }, { "type": "SphereCollider", "radius": 0.5 } ] },
      { "name": "Net", "position": [4, 8, 0],
        "components": [ { "type": "BoxCollider", "size": [1, 1, 1], "isTrigger": true } ] } ] })");
    steps(5);
    // The net has to keep its place in the world when it is tied. The ball is then about 0.2 below
    // it, so the net ends near y = 0.7, over the box. Were its [4, 8, 0] taken as an offset from
    // the ball, it would stop at 8.5 and never reach the box.
    at("/Net").setParent(&at("/Ball"), true);
    steps(60);
    EXPECT_NEAR(at("/Ball").position().y, 0.5f, 0.05f);
    EXPECT_EQ(rec("/Box").entries, std::vector<std::string>{"Net"});
}

TEST_F(World3D, AStaticColliderMovedByABehaviourPushesABody) {
    load(R"({ "physics": { "gravity": [0, -30, 0] }, "objects": [
      { "name": "Floor", "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider", "size": [40, 1, 4], "friction": 0 } ] },
      { "name": "Ball", "position": [0, 0.5, 0],
        "components": [ { "type": "Rigidbody", "freezeRotation": "xyz" }, { "type": "BoxCollider", "friction": 0 } ] },
      { "name": "Pusher", "position": [-2, 0.5, 0], "components": [ { "type": "BoxCollider", "friction": 0 } ] } ] })");
    steps(5);
    // Friction is 0 on all three colliders and the ball cannot turn, so only the side of the
    // pusher can drive it along x.
    for (int i = 0; i < 100; ++i) {
        at("/Pusher").translate({0.05f, 0, 0}); // 2.5 units per second
        steps(1);
    }
    // The pusher went from -2 to 3: the body ahead of it was carried along, in front of it.
    EXPECT_GT(at("/Ball").position().x, at("/Pusher").position().x + 0.9f);
    EXPECT_GT(comp<Rigidbody>("/Ball").velocity().x, 1.0f);

    // A jump to somewhere else is a placement: nothing is flung.
    at("/Pusher").setPosition({-15, 0.5f, 0});
    steps(2);
    // Taken as movement, 18 units in one step of 0.02 s would be 900 units per second. The body
    // must stay near the 2.5 it was pushed with.
    EXPECT_LT(std::abs(comp<Rigidbody>("/Ball").velocity().x), 3.0f);
}

TEST_F(World3D, HiddenCopiedAndDestroyedCollidersAreFollowed) {
    load(R"({ "physics": { "gravity": [0, -30, 0] },
      "templates": [ { "name": "Slab", "components": [ { "type": "BoxCollider", "size": [20, 1, 4] } ] } ],
      "objects": [
      { "name": "Floor", "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider", "size": [20, 1, 4] } ] },
      { "name": "Ball", "position": [0, 0.5, 0],
        "components": [ { "type": "Rigidbody" }, { "type": "SphereCollider", "radius": 0.5 }, { "type": "Recorder" } ] } ] })");
    steps(10);
    // Later counts are compared with this one: hiding the floor takes one off, the slab adds one,
    // and destroying the slab takes it off again.
    const std::size_t volumes = world().volumeCount();
    at("/Floor").setActive(false);
    steps(20);
    // With the floor hidden the ball falls for 0.4 s, about 2.4 units.
    EXPECT_LT(at("/Ball").position().y, -1.0f);
    EXPECT_EQ(world().volumeCount(), volumes - 1);

    SceneObject& slab =
        engine.scene().instantiate(*engine.scene().findTemplate("Slab"), {0, -10, 0}, identityRotation());
    steps(60);
    // The slab is 1 high and centred at -10, so its top is at -9.5 and the ball rests 0.5 above
    // that.
    EXPECT_NEAR(at("/Ball").position().y, -9.0f, 0.05f);
    EXPECT_EQ(rec("/Ball").stays.back(), "Slab");

    const std::size_t stays = rec("/Ball").stays.size();
    engine.scene().destroy(slab);
    engine.frame(0.02); // still touched in the frame it is destroyed in, gone after it
    EXPECT_EQ(rec("/Ball").stays.size(), stays + 1);
    // The volume is already gone when the frame that reported the last contact ends.
    EXPECT_EQ(world().volumeCount(), volumes - 1);
    steps(20);
    EXPECT_EQ(world().volumeCount(), volumes - 1);
    EXPECT_LT(at("/Ball").position().y, -10.0f);
}

TEST_F(World3D, AnyNumberOfVolumesEnterTheWorldAndContactsGoOnWhenItGrows) {
    // More crates than a fresh world has room for, shown while the ball rests on the floor, and a
    // trigger among them where the ball lies.
    std::string crates;
    // Lays the crates out in 50 rows of 100, 2 apart, from x = 100 on, far from the floor's edge
    // at 10. Crate 250, for example, gets x = 100 + 2 * 50 = 200 and y = 2 * 2 = 4. Each entry
    // ends in a comma, which is valid JSON only because Zone follows as the last child.
    for (int i = 0; i < 5000; ++i)
        crates += R"({ "name": "Crate", "position": [)" + std::to_string(100 + 2 * (i % 100)) + ", " +
                  std::to_string(2 * (i / 100)) + R"(, 0], "components": [ { "type": "BoxCollider" } ] }, )";
    // Crates starts inactive, so its 5001 volumes stay out of the world until it is shown and then
    // all arrive together.
    load(R"({ "physics": { "gravity": [0, -30, 0] }, "objects": [
      { "name": "Floor", "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider", "size": [20, 1, 4] } ] },
      { "name": "Ball", "position": [0, 3, 0],
        "components": [ { "type": "Rigidbody" }, { "type": "SphereCollider", "radius": 0.5 }, { "type": "Recorder" } ] },
      { "name": "Crates", "active": false, "children": [ )" +
         crates + R"(
        { "name": "Zone", "position": [0, 0.5, 0], "components": [
          { "type": "BoxCollider", "size": [2, 2, 2], "isTrigger": true }, { "type": "Recorder" } ] } ] } ] })");
    steps(100);
    const std::size_t before = rec("/Ball").stays.size();
    ASSERT_GT(before, 0u);
    at("/Crates").setActive(true);
    steps(3);
    // The floor and the ball, then 5000 crates and the zone.
    EXPECT_EQ(engine.module<PhysicsWorld>().volumeCount(), 2u + 5001u);
    // The count is exact: a world that lost its touching pairs while growing would miss a stay,
    // and one that replayed them would add one.
    EXPECT_EQ(rec("/Ball").stays.size(), before + 3) << "one stay per step, also in the step that grew the world";
    // The zone appears around a ball that is already at rest, and that still counts as an entry,
    // told once in the three steps.
    EXPECT_EQ(rec("/Crates/Zone").entries, std::vector<std::string>{"Ball"});
    EXPECT_NEAR(at("/Ball").position().y, 0.5f, 0.05f);
}

TEST_F(World3D, FrozenAxesStayPut) {
    load(R"({ "physics": { "gravity": [0, -30, 0] }, "objects": [
      { "name": "Floor", "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider", "size": [40, 1, 4] } ] },
      { "name": "Ball", "position": [0, 0.5, 1],
        "components": [ { "type": "Rigidbody", "freezePosition": "z", "freezeRotation": "xyz" },
                        { "type": "SphereCollider", "radius": 0.5 } ] } ] })");
    // The 5 along z runs against the frozen axis and must have no effect, while the 4 along x
    // carries the ball on.
    comp<Rigidbody>("/Ball").setVelocity({4, 0, 5});
    steps(30);
    EXPECT_FLOAT_EQ(at("/Ball").position().z, 1.0f);
    EXPECT_FLOAT_EQ(comp<Rigidbody>("/Ball").velocity().z, 0.0f);
    EXPECT_GT(at("/Ball").position().x, 1.0f);
    const Quat r = at("/Ball").rotation(); // rolling is frozen
    // A quaternion with w of 1 or -1 stands for no rotation, hence the absolute value.
    EXPECT_NEAR(std::abs(r.w), 1.0f, 1e-6);
}

// Advances the given fixture and returns where the three bodies ended, in a fixed order, so that
// two runs can be compared element by element. It takes the fixture as an argument because one run
// uses a second engine.
std::vector<Vec3> runPile(PhysicsFixture& f, int steps) {
    std::vector<Vec3> out;
    f.steps(steps);
    for (const char* p : {"/A", "/B", "/C"}) out.push_back(f.at(p).position());
    return out;
}

TEST_F(World3D, TheSameSceneAndStepsGiveTheSameResultsBitForBitAlsoAfterAReload) {
    const char* pile = R"({ "physics": { "gravity": [0, -30, 0] }, "objects": [
      { "name": "Floor", "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider", "size": [20, 1, 20] } ] },
      { "name": "A", "position": [0, 1, 0], "components": [ { "type": "Rigidbody" }, { "type": "BoxCollider" } ] },
      { "name": "B", "position": [0.3, 2.5, 0.2], "rotation": [10, 20, 30],
        "components": [ { "type": "Rigidbody" }, { "type": "BoxCollider" } ] },
      { "name": "C", "position": [-0.2, 4, 0.1], "components": [ { "type": "Rigidbody" }, { "type": "SphereCollider" } ] } ] })";
    load(pile);
    const auto first = runPile(*this, 150);
    PhysicsFixture other;
    other.load(pile);
    // The positions are compared exactly, without a tolerance: a difference in the last bit of one
    // float fails the test. The second engine must not depend on anything the first has done.
    EXPECT_EQ(runPile(other, 150), first);

    engine.requestReload();
    // The reload asked for is carried out by the next frame. That frame has length 0, so no
    // physics step is added and the 150 steps after it start from the same state as the first run.
    engine.frame(0);
    EXPECT_EQ(runPile(*this, 150), first);
}

TEST_F(World3D, BadPhysicsSectionsNameTheFileTheSettingAndTheProblem) {
    struct Case {
        const char* section;
        const char* message;
    };
    // Each message is given only up to the part that must match. The faults are a gravity with
    // text in it, one with two numbers instead of three, a step of 0 and a setting that does not
    // exist.
    const Case cases[] = {
        {R"({ "gravity": [0, "down", 0] })", "main.json: /physics/gravity: "},
        {R"({ "gravity": [0, -9] })", "main.json: /physics/gravity: "},
        {R"({ "fixedDeltaTime": 0 })", "main.json: /physics/fixedDeltaTime: the step must be between"},
        {R"({ "gravitation": [0, -9, 0] })", "main.json: /physics/gravitation: unknown setting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        try {
            load(std::string(R"({ "physics": )") + c.section + R"(, "objects": [] })");
            ADD_FAILURE() << "loaded";
        } catch (const DataError& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with(c.message)) << e.what();
        }
    }
}

TEST_F(World3D, LayerMasksAndAxesReadFromTheSceneFile) {
    // The codecs are called directly here, without a scene around them, and need the context only
    // as an argument.
    LoadContext ctx(engine);
    LayerMask m;
    FieldCodec<LayerMask>::load(m, Json::parse("[0, 8, 31]"), ctx);
    // Layer n sets bit n: 1 for layer 0, 0x100 for layer 8 and 0x80000000 for layer 31.
    EXPECT_EQ(m.bits, 0x80000101u);
    EXPECT_TRUE(m.contains(8));
    EXPECT_FALSE(m.contains(9));
    // A plain number is taken as the mask itself; 4294967295 has all 32 bits set.
    FieldCodec<LayerMask>::load(m, Json::parse("4294967295"), ctx);
    EXPECT_EQ(m, LayerMask::all());
    // Layers end at 31 and a mask at 2^32 - 1, so 32 and 4294967296 are each one too many.
    // Negative numbers, layer names and true are refused as well.
    for (const char* bad : {"[32]", "[-1]", "[\"ground\"]", "-1", "4294967296", "true"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(FieldCodec<LayerMask>::load(m, Json::parse(bad), ctx), FieldError);
    }
    AxisSet a;
    FieldCodec<AxisSet>::load(a, Json::parse("\"xz\""), ctx);
    // The letters name the axes that are set; y is left out and stays false.
    EXPECT_EQ(a, (AxisSet{true, false, true}));
    EXPECT_THROW(FieldCodec<AxisSet>::load(a, Json::parse("\"w\""), ctx), FieldError);
}

} // namespace
