/*
 * Loads small JSON scenes into an engine, runs a counted number of fixed steps and compares the
 * outcome with figures worked out by hand. Objects are reached by path, such as "/Box", for
 * position and velocity, while Recorder components log the stays, entries and exits that their
 * object is told of. Those logs add up over a test, so later checks count on from earlier ones.
 * The step is 0.02 s unless the scene sets its own, and the step counts are chosen for that. The
 * last tests turn to data: scenes that must be refused with an exact message start, and single
 * fields read from JSON.
 */
#include <gtest/gtest.h>

#include "PhysicsFixture.h"

using namespace tw;
using tw::test::PhysicsFixture;

namespace {

// A floor whose top is at y = 0, a unit box body dropped from y = 3.
const char* kFloorAndBox = R"({
  "physics": { "gravity": [0, -30, 0] },
  "objects": [
    { "name": "Floor", "position": [0, -0.5, 0],
      "components": [ { "type": "BoxCollider", "size": [20, 1, 4] }, { "type": "Recorder" } ] },
    { "name": "Box", "position": [0, 3, 0],
      "components": [ { "type": "Rigidbody", "freezePosition": "z", "freezeRotation": "xyz" },
                      { "type": "BoxCollider" }, { "type": "Recorder" } ] }
  ] })";

// A body of unit size with its rotation and depth frozen, as the scene files write it.
std::string body(const std::string& name, const std::string& position, const std::string& extra = "") {
    // The arguments are pasted in as raw JSON. `extra` lands after the components array but still
    // inside the object, so it has to begin with a comma, as the "children" passed for Net does.
    // Friction is 0 so that the floor does not slow a sliding body.
    return R"({ "name": ")" + name + R"(", "position": )" + position + R"(, "components": [
        { "type": "Rigidbody", "freezePosition": "z", "freezeRotation": "xyz" },
        { "type": "BoxCollider", "friction": 0 }, { "type": "Recorder" } ] )" +
           extra + " }";
}

// GoogleTest builds a new instance for each test, so engine, world and recorders start fresh. The
// loops that need a new world per case make a PhysicsFixture of their own instead.
struct World3D : PhysicsFixture, ::testing::Test {};

TEST_F(World3D, GravityFromTheSceneFileAndOneStayPerTouchingPairPerStepToBothObjects) {
    load(kFloorAndBox);
    // In 0.2 s the box falls about 0.6 of the 2.5 units between its underside and the floor, so no
    // contact can have been logged yet.
    steps(10);
    EXPECT_NEAR(comp<Rigidbody>("/Box").velocity().y, -6.0f, 1e-3); // 0.2 s of free fall at 30
    EXPECT_TRUE(rec("/Box").stays.empty());

    // Falling 2.5 units at 30 takes about 0.41 s, some 21 steps; the rest of the 100 let the box
    // come fully to rest.
    steps(90);
    EXPECT_NEAR(at("/Box").position().y, 0.5f, 1e-3);
    EXPECT_EQ(comp<Rigidbody>("/Box").velocity().y, 0.0f);
    const std::size_t box = rec("/Box").stays.size(), floor = rec("/Floor").stays.size();
    EXPECT_GT(box, 0u);
    EXPECT_EQ(box, floor);
    EXPECT_EQ(rec("/Box").stays.back(), "Floor");
    EXPECT_EQ(rec("/Floor").stays.back(), "Box");
    EXPECT_EQ(rec("/Box").lastNormal, Vec3(0, 1, 0)); // from the floor toward the box
    // Each object gets the normal that points at itself, so one contact reads with opposite signs
    // on its two sides.
    EXPECT_EQ(rec("/Floor").lastNormal, Vec3(0, -1, 0));

    engine.frame(0.1); // five fixed steps in one frame: five calls
    EXPECT_EQ(rec("/Box").stays.size(), box + 5);
}

TEST_F(World3D, TriggersEnterOnceStayWhileOverlappingAndLeaveWhenApartOrHidden) {
    load(R"({ "physics": { "gravity": [0, -30, 0] }, "objects": [
      { "name": "Floor", "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider", "size": [20, 1, 4] } ] },
      )" +
         body("Box", "[0, 0.5001, 0]") + R"(,
      { "name": "Zone", "position": [8, 0.5, 0],
        "components": [ { "type": "BoxCollider", "size": [1, 1, 1], "isTrigger": true }, { "type": "Recorder" } ] } ] })");
    // The zone spans x from 7.5 to 8.5 and the box ends at 0.5, so they are apart. The box lies on
    // the floor meanwhile, which shows that a solid contact is not logged as an entry.
    steps(5);
    EXPECT_TRUE(rec("/Box").entries.empty());

    at("/Zone").setPosition({0, 0.5f, 0});
    // The first of the ten steps logs the entry and the other nine log the zone as still
    // overlapped; no step counts as both.
    steps(10);
    EXPECT_EQ(rec("/Box").entries, std::vector<std::string>{"Zone"});
    EXPECT_EQ(rec("/Zone").entries, std::vector<std::string>{"Box"});
    EXPECT_EQ(rec("/Zone").inside.size(), 9u);        // every later step
    EXPECT_TRUE(rec("/Zone").stays.empty());          // a trigger reports overlaps, not contacts
    EXPECT_NEAR(at("/Box").position().x, 0.0f, 1e-4); // and does not push

    at("/Zone").setPosition({8, 0.5f, 0});
    // Moving the zone logs nothing by itself: the overlap is compared when the world steps, so one
    // step must follow each change.
    steps(1);
    EXPECT_EQ(rec("/Box").exits, std::vector<std::string>{"Zone"});
    at("/Zone").setPosition({0, 0.5f, 0});
    steps(1);
    EXPECT_EQ(rec("/Box").entries.size(), 2u);

    // From here the sizes are running totals: the hiding makes the second exit, the showing again
    // the third entry.
    at("/Zone").setActive(false); // hidden: out of the world, the box sees it leave; shown again: a new entry
    steps(1);
    EXPECT_EQ(rec("/Box").exits.size(), 2u);
    at("/Zone").setActive(true);
    steps(1);
    EXPECT_EQ(rec("/Box").entries.size(), 3u);
}

TEST_F(World3D, AVolumeBelowABodyGoesWithItAlsoWhenTiedToItLater) {
    // Only the body moves; the volumes hanging below it are where their objects are all the same.
    load(R"({ "physics": { "gravity": [0, -30, 0] }, "objects": [
      { "name": "Floor", "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider", "size": [20, 1, 4] } ] },
      )" +
         body("Box", "[0, 8, 0]", R"(, "children": [ { "name": "Net", "position": [4, 0, 0],
          "components": [ { "type": "BoxCollider", "isTrigger": true } ] } ])") +
         R"(,
      { "name": "Tied", "position": [-4, 8, 0], "components": [ { "type": "BoxCollider", "isTrigger": true } ] } ] })");
    // After these steps the body is already falling, so the volume is tied to a body in motion and
    // not to one at its starting place.
    steps(5);
    at("/Tied").setParent(&at("/Box"), true);
    // The fall from 8 to 0.5 takes about 0.71 s, or 36 steps, so 65 in all leave the body at rest.
    steps(60);
    EXPECT_NEAR(at("/Box").position().y, 0.5f, 1e-3);
    for (const char* path : {"/Box/Net", "/Box/Tied"}) {
        SCOPED_TRACE(path);
        const auto f = world().footprint(comp<BoxCollider>(path));
        // The footprint is empty for a collider the world does not hold, so it must be checked
        // before it is read.
        ASSERT_TRUE(f);
        // The volumes are unit boxes, so the lower edge plus 0.5 is the middle. A volume left
        // behind at its loaded height would give 8 here instead of about 0.5.
        EXPECT_FLOAT_EQ(f->minY + 0.5f, at(path).position().y);
        EXPECT_FLOAT_EQ(f->minX + 0.5f, at(path).position().x);
    }
}

TEST_F(World3D, AStaticColliderMovedByABehaviourPushesABody) {
    load(R"({ "physics": { "gravity": [0, -30, 0] }, "objects": [
      { "name": "Floor", "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider", "size": [40, 1, 4], "friction": 0 } ] },
      )" +
         body("Box", "[0, 0.5, 0]") + R"(,
      { "name": "Pusher", "position": [-2, 0.5, 0], "components": [ { "type": "BoxCollider", "friction": 0 } ] } ] })");
    steps(5);
    // The facing sides start 1 unit apart, so the pusher closes the gap in 20 steps and pushes for
    // the remaining 80.
    for (int i = 0; i < 100; ++i) {
        at("/Pusher").translate({0.05f, 0, 0}); // 2.5 units per second
        steps(1);
    }
    // The pusher went from -2 to 3: the body ahead of it was carried along, in front of it.
    EXPECT_GT(at("/Box").position().x, at("/Pusher").position().x + 0.9f);
    // The body must take on speed from the pusher, not merely be shifted out of the overlap at
    // each step.
    EXPECT_GT(comp<Rigidbody>("/Box").velocity().x, 1.0f);

    // A jump to somewhere else is a placement: nothing is flung.
    at("/Pusher").setPosition({-15, 0.5f, 0});
    steps(2);
    // The pusher jumped 18 units within one step. Read as motion that would be 900 units per
    // second, so a limit of 3 tells a placement from a push.
    EXPECT_LT(std::abs(comp<Rigidbody>("/Box").velocity().x), 3.0f);

    // Placed onto the body from behind, a box puts it out of its way without giving it speed.
    const Vec3 v = comp<Rigidbody>("/Box").velocity();
    // With the middles 0.3 apart, two unit boxes overlap by 0.7 in x; one step has to clear all of
    // it.
    at("/Pusher").setPosition(at("/Box").position() - Vec3(0.3f, 0, 0));
    steps(1);
    EXPECT_GE(at("/Box").position().x, at("/Pusher").position().x + 1.0f);
    // Exact equality holds because neither the placement nor the frictionless floor may touch the
    // sideways speed.
    EXPECT_EQ(comp<Rigidbody>("/Box").velocity().x, v.x);
}

TEST_F(World3D, NothingIsPassedThroughAtTheLargestStepAndSpeed) {
    // A fixed step of half a second, the longest a scene may ask for, and bodies far faster than any
    // jump: a floor and a wall a tenth of a unit thick still stop them.
    struct Case {
        const char* name;
        Vec3 velocity;
        Vec3 expected; // where the body comes to rest against the thin box
    };
    // The wall's near face is at 4.6 - 0.05 = 4.55, and the body's middle stops half its width
    // before it, at 4.05. The second case lands on the floor too: in half a second gravity alone
    // carries the body further than the 1.5 units below it.
    const Case cases[] = {
        {"falling onto the floor", {0, -2000, 0}, {0, 0.5f, 0}},
        {"running into the wall", {900, 0, 0}, {4.55f - 0.5f, 0.5f, 0}},
        {"both at once", {900, -2000, 0}, {4.05f, 0.5f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsFixture f;
        f.load(R"({ "physics": { "fixedDeltaTime": 0.5, "gravity": [0, -30, 0] }, "objects": [
          { "name": "Floor", "position": [0, -0.05, 0], "components": [ { "type": "BoxCollider", "size": [20, 0.1, 4] } ] },
          { "name": "Wall", "position": [4.6, 3, 0], "components": [ { "type": "BoxCollider", "size": [0.1, 6, 4] } ] },
          )" + body("Box", "[0, 2, 0]") +
               "] }");
        f.comp<Rigidbody>("/Box").setVelocity(c.velocity);
        // One frame of 0.5 s is a single step, in which 2000 units per second would cover 1000
        // units. The body must be stopped and in place at once, with no later step to correct it.
        f.engine.frame(0.5);
        EXPECT_NEAR(f.at("/Box").position().x, c.expected.x, 1e-3);
        EXPECT_NEAR(f.at("/Box").position().y, c.expected.y, 1e-3);
    }
}

TEST_F(World3D, ABoxTurnedAboutYStopsTheBodyWhereItCutsTheBodysDepths) {
    // A 2 x 2 box turned 45 degrees, its middle 1 behind the body's plane: seen from above a square
    // standing on a corner, 1.414 from its middle to each corner. The corner toward the body lies outside
    // the body's depths (z from -0.4 to 0.4); within them the box reaches to x = -(1.414 - 0.6), at z = 0.4.
    load(R"({ "physics": { "gravity": [0, 0, 0] }, "objects": [
      { "name": "Post", "position": [0, 0, 1], "rotation": [0, 45, 0],
        "components": [ { "type": "BoxCollider", "size": [2, 4, 2] } ] },
      { "name": "Box", "position": [-5, 0, 0], "components": [
        { "type": "Rigidbody", "freezePosition": "z", "freezeRotation": "xyz" },
        { "type": "BoxCollider", "size": [0.8, 1, 0.8] }, { "type": "Recorder" } ] } ] })");
    comp<Rigidbody>("/Box").setVelocity({5, 0, 0});
    // At 5 units per second the body needs about 38 steps to reach the post; the others hold it
    // pressed there.
    steps(100);
    // The depth z = 0.4 is 0.6 from the post's middle, so the post reaches to x = -0.814 there;
    // half the body's width, 0.4, puts its middle at -1.214.
    EXPECT_NEAR(at("/Box").position().x, -(1.41421f - 0.6f) - 0.4f, 1e-3);
    ASSERT_FALSE(rec("/Box").stays.empty());
    // The side touched stands at 45 degrees, yet the normal reported lies straight along x.
    EXPECT_EQ(rec("/Box").lastNormal, Vec3(-1, 0, 0));
}

TEST_F(World3D, HiddenCopiedAndDestroyedCollidersAreFollowed) {
    load(R"({ "physics": { "gravity": [0, -30, 0] },
      "templates": [ { "name": "Slab", "components": [ { "type": "BoxCollider", "size": [20, 1, 4] } ] } ],
      "objects": [
      { "name": "Floor", "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider", "size": [20, 1, 4] } ] },
      )" +
         body("Box", "[0, 0.5, 0]") + "] }");
    steps(10);
    // Counted with the floor still in, so `volumes - 1` below means that the floor is out and
    // nothing else has changed.
    const std::size_t volumes = world().volumeCount();
    at("/Floor").setActive(false);
    // In 0.4 s the body drops about 2.4 units, to roughly -1.9, which is still well above the slab
    // placed next.
    steps(20);
    EXPECT_LT(at("/Box").position().y, -1.0f);
    EXPECT_EQ(world().volumeCount(), volumes - 1);

    SceneObject& slab =
        engine.scene().instantiate(*engine.scene().findTemplate("Slab"), {0, -10, 0}, identityRotation());
    // The slab's top is at -10 + 0.5 = -9.5, so the unit body comes to rest at -9.
    steps(60);
    EXPECT_NEAR(at("/Box").position().y, -9.0f, 1e-3);
    EXPECT_EQ(rec("/Box").stays.back(), "Slab");

    const std::size_t stays = rec("/Box").stays.size();
    engine.scene().destroy(slab);
    engine.frame(0.02); // still touched in the frame it is destroyed in, gone after it
    EXPECT_EQ(rec("/Box").stays.size(), stays + 1);
    EXPECT_EQ(world().volumeCount(), volumes - 1);
    // More steps must not bring the slab back or take it out a second time, and the body now falls
    // through the place where it was.
    steps(20);
    EXPECT_EQ(world().volumeCount(), volumes - 1);
    EXPECT_LT(at("/Box").position().y, -10.0f);
}

TEST_F(World3D, AnyNumberOfVolumesEnterTheWorldAndContactsGoOn) {
    // Thousands of crates shown while the body rests on the floor, and a trigger among them where it lies.
    std::string crates;
    // The crates stand 2 apart in 100 columns and 50 rows from x = 100 on, so they touch neither
    // each other nor the floor, which ends at 10. Each text ends in a comma because Zone follows
    // in the same array.
    for (int i = 0; i < 5000; ++i)
        crates += R"({ "name": "Crate", "position": [)" + std::to_string(100 + 2 * (i % 100)) + ", " +
                  std::to_string(2 * (i / 100)) + R"(, 0], "components": [ { "type": "BoxCollider" } ] }, )";
    load(R"({ "physics": { "gravity": [0, -30, 0] }, "objects": [
      { "name": "Floor", "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider", "size": [20, 1, 4] } ] },
      )" +
         body("Box", "[0, 3, 0]") + R"(,
      { "name": "Crates", "active": false, "children": [ )" +
         crates + R"(
        { "name": "Zone", "position": [0, 0.5, 0], "components": [
          { "type": "BoxCollider", "size": [2, 2, 2], "isTrigger": true }, { "type": "Recorder" } ] } ] } ] })");
    steps(100);
    const std::size_t before = rec("/Box").stays.size();
    ASSERT_GT(before, 0u);
    // One call shows all 5001 volumes, so they enter the world together while the body is in
    // contact with the floor.
    at("/Crates").setActive(true);
    steps(3);
    // Floor and Box make 2; the 5000 crates and the zone make the rest.
    EXPECT_EQ(world().volumeCount(), 2u + 5001u);
    EXPECT_EQ(rec("/Box").stays.size(), before + 3) << "one stay per step, also in the step the crates came";
    EXPECT_EQ(rec("/Crates/Zone").entries, std::vector<std::string>{"Box"});
    EXPECT_NEAR(at("/Box").position().y, 0.5f, 1e-3);
}

TEST_F(World3D, FrozenAxesStayPut) {
    load(R"({ "physics": { "gravity": [0, -30, 0] }, "objects": [
      { "name": "Floor", "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider", "size": [40, 1, 4] } ] },
      { "name": "Box", "position": [0, 0.5, 1],
        "components": [ { "type": "Rigidbody", "freezePosition": "yz", "freezeRotation": "xyz" },
                        { "type": "BoxCollider" } ] } ] })");
    comp<Rigidbody>("/Box").setVelocity({4, 3, 5});
    steps(30);
    EXPECT_EQ(at("/Box").position().z, 1.0f);
    EXPECT_EQ(at("/Box").position().y, 0.5f);
    // The y and z parts of the speed set above are dropped, not just kept from moving the body,
    // and gravity adds nothing along the frozen y.
    EXPECT_EQ(comp<Rigidbody>("/Box").velocity(), Vec3(4, 0, 0));
    // 30 steps of 0.02 s are 0.6 s, so at 4 units per second the body travels 2.4.
    EXPECT_NEAR(at("/Box").position().x, 4 * 0.6f, 1e-4);
}

// Needs a scene with "/Runner" and "/Box", freshly loaded, since it goes on from wherever they
// stand. In 300 steps the runner goes 21 units to the left, from 12 to -9, and the box is launched
// anew every 40 steps so that they meet in varied ways. Returning the position after each step
// exposes a difference that a later landing would hide.
std::vector<Vec3> runCourse(PhysicsFixture& f, int steps) {
    std::vector<Vec3> out;
    for (int i = 0; i < steps; ++i) {
        f.at("/Runner").translate({-0.07f, 0, 0});
        if (i % 40 == 0) f.comp<Rigidbody>("/Box").setVelocity({3, 12, 0});
        f.steps(1);
        out.push_back(f.at("/Box").position());
    }
    return out;
}

TEST_F(World3D, TheSameSceneAndStepsGiveTheSameResultsBitForBitAlsoAfterAReload) {
    const std::string course = R"({ "physics": { "gravity": [0, -30, 0] }, "objects": [
      { "name": "Floor", "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider", "size": [60, 1, 20] } ] },
      { "name": "Runner", "position": [12, 0.6, 0], "rotation": [0, 30, 0],
        "components": [ { "type": "BoxCollider", "size": [1, 1.2, 3] } ] },
      )" + body("Box", "[0, 1, 0]") +
                               "] }";
    load(course);
    const auto first = runCourse(*this, 300);
    PhysicsFixture other;
    other.load(course);
    EXPECT_EQ(runCourse(other, 300), first);

    engine.requestReload();
    // The reload is only requested above and is carried out by this frame; with no time passing,
    // no step runs before the course starts again.
    engine.frame(0);
    EXPECT_EQ(runCourse(*this, 300), first);
}

TEST_F(World3D, ShapesTheWorldDoesNotTakeAreRefusedAtLoadNamingFileObjectAndReason) {
    const std::string floor = R"({ "name": "Floor", "components": [ { "type": "BoxCollider" } ] })";
    struct Case {
        std::string object;
        const char* message;
    };
    // The floor is always object 0, so the object under test is 1, and in the last case the second
    // body is 2. Arm shows that a turn inherited from a parent counts, with the child's collider
    // named. Roller lacks the frozen rotation and Drifter the frozen z, both of which a body must
    // have.
    const Case cases[] = {
        {R"({ "name": "Ball", "components": [ { "type": "SphereCollider" } ] })",
         "main.json: /objects/1/components/0: /Ball SphereCollider: a sphere"},
        {R"({ "name": "Pill", "components": [ { "type": "CapsuleCollider" } ] })",
         "main.json: /objects/1/components/0: /Pill CapsuleCollider: a capsule"},
        {R"({ "name": "Tilted", "rotation": [10, 0, 0], "components": [ { "type": "BoxCollider" } ] })",
         "main.json: /objects/1/components/0: /Tilted BoxCollider: a box turned about x or z"},
        {R"({ "name": "Arm", "rotation": [0, 0, 30], "children": [ { "name": "Hand",
           "components": [ { "type": "BoxCollider" } ] } ] })",
         "main.json: /objects/1/children/0/components/0: /Arm/Hand BoxCollider: a box turned about x or z"},
        {R"({ "name": "Roller", "components": [ { "type": "Rigidbody", "freezePosition": "z" } ] })",
         "main.json: /objects/1/components/0: /Roller Rigidbody: a body here never turns"},
        {R"({ "name": "Drifter", "components": [ { "type": "Rigidbody", "freezeRotation": "xyz" } ] })",
         "main.json: /objects/1/components/0: /Drifter Rigidbody: a body here keeps to its plane"},
        {R"({ "name": "Disc", "components": [ { "type": "CircleCollider2D" } ] })",
         "main.json: /objects/1/components/0: /Disc CircleCollider2D: a circle"},
        {R"({ "name": "Ramp", "rotation": [0, 0, 20], "components": [ { "type": "BoxCollider2D" } ] })",
         "main.json: /objects/1/components/0: /Ramp BoxCollider2D: a 2D box turned about z"},
        {body("A", "[0, 0, 0]") + ", " + body("B", "[3, 0, 0]"),
         "main.json: /objects/2/components/0: /B Rigidbody: a second moving body (/A moves already"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        PhysicsFixture f;
        try {
            f.load(R"({ "objects": [ )" + floor + ", " + c.object + " ] }");
            ADD_FAILURE() << "loaded";
        } catch (const DataError& e) {
            // Only the start is compared: file, JSON path, object and reason are fixed, while the
            // wording after them may change.
            EXPECT_TRUE(std::string(e.what()).starts_with(c.message)) << e.what();
        }
    }
    // Turns about y, and a second body that is hidden (as the landscapes keep theirs), are fine.
    load(R"({ "objects": [ { "name": "Eagle", "rotation": [0, -160, 0], "components": [ { "type": "BoxCollider" } ] },
      )" +
         body("A", "[0, 0, 0]") + R"(, { "name": "Off", "active": false, "children": [ )" + body("B", "[3, 0, 0]") +
         " ] } ] }");
    // Eagle and A are counted; B's collider is not, because its parent is inactive.
    EXPECT_EQ(world().volumeCount(), 2u);
}

TEST_F(World3D, BadPhysicsSectionsNameTheFileTheSettingAndTheProblem) {
    struct Case {
        const char* section;
        const char* message;
    };
    const Case cases[] = {
        {R"({ "gravity": [0, "down", 0] })", "main.json: /physics/gravity: "},
        {R"({ "gravity": [0, -9] })", "main.json: /physics/gravity: "},
        {R"({ "fixedDeltaTime": 0 })", "main.json: /physics/fixedDeltaTime: the step must be between"},
        {R"({ "gravitation": [0, -9, 0] })", "main.json: /physics/gravitation: unknown setting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        try {
            // All cases go through the same fixture, so a refused load must leave it able to load
            // again. The object list is empty so that only the physics section can be at fault.
            load(std::string(R"({ "physics": )") + c.section + R"(, "objects": [] })");
            ADD_FAILURE() << "loaded";
        } catch (const DataError& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with(c.message)) << e.what();
        }
    }
}

TEST_F(World3D, LayerMasksAndAxesReadFromTheSceneFile) {
    LoadContext ctx(engine);
    LayerMask m;
    FieldCodec<LayerMask>::load(m, Json::parse("[0, 8, 31]"), ctx);
    // Layers 0, 8 and 31 set the bits 0x1, 0x100 and 0x80000000.
    EXPECT_EQ(m.bits, 0x80000101u);
    EXPECT_TRUE(m.contains(8));
    EXPECT_FALSE(m.contains(9));
    // A plain number is taken as the bits themselves; 4294967295 is 2^32 - 1, all 32 of them set.
    FieldCodec<LayerMask>::load(m, Json::parse("4294967295"), ctx);
    EXPECT_EQ(m, LayerMask::all());
    // As list entries, 32 and -1 lie outside layers 0 to 31; as plain numbers, -1 and 2^32 do not
    // fit in 32 bits. Names and booleans are refused as well.
    for (const char* bad : {"[32]", "[-1]", "[\"ground\"]", "-1", "4294967296", "true"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(FieldCodec<LayerMask>::load(m, Json::parse(bad), ctx), FieldError);
    }
    AxisSet a;
    FieldCodec<AxisSet>::load(a, Json::parse("\"xz\""), ctx);
    EXPECT_EQ(a, (AxisSet{true, false, true}));
    EXPECT_THROW(FieldCodec<AxisSet>::load(a, Json::parse("\"w\""), ctx), FieldError);
}

} // namespace
