/*
 * Checks how a template becomes a live copy, along with the rotations, random ranges and tag lists
 * of the same core. A copy takes over the fields its behaviours describe; references into the
 * copied tree are turned to the copy's own objects, and others are left alone. Tag lists follow
 * live objects only, from the copy to the removal at the end of a frame.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"

using namespace tw;

namespace {

// Holds one reference of each kind that copying must handle: to an object inside the copied tree,
// to one outside it, and to a component inside it.
struct Linker : Behaviour {
    ObjectRef inside, outside;
    Ref<Linker> sibling;
    float speed = 3;
    static void describe(Describe<Linker>& d) {
        d.field("inside", &Linker::inside)
            .field("outside", &Linker::outside)
            .field("sibling", &Linker::sibling)
            .field("speed", &Linker::speed);
    }
};

} // namespace

TEST(Instantiate, CopiesFieldsAndRemapsReferencesIntoTheCopy) {
    Engine engine{{.echoLog = false}};
    engine.registry().add<Linker>("Linker");
    Scene& scene = engine.scene();
    auto& world = scene.createObject("World");
    auto& templ = scene.createTemplate("Group");
    auto& ring = scene.createObject("Ring", &templ);
    ring.setTag("ring");
    ring.setLocalPosition({1, 0, 0});
    auto& root = scene.addComponent<Linker>(templ);
    auto& inner = scene.addComponent<Linker>(ring);
    root.inside = ring.ref();
    root.outside = world.ref();
    root.sibling = Ref<Linker>(ring.ref(), &inner);
    // Differs from the default of 3, so a 7 in the copy can only have been copied.
    root.speed = 7;

    SceneObject& copy = scene.instantiate(templ, {10, 2, -5}, eulerDegrees({0, 90, 0}));
    EXPECT_EQ(copy.name(), "Group");
    EXPECT_EQ(copy.parent(), nullptr);
    EXPECT_FALSE(copy.isTemplate());
    auto* c = copy.getComponent<Linker>();
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->speed, 7);
    ASSERT_EQ(copy.childCount(), 1u);
    // Points at the copy's own Ring, not the template's.
    EXPECT_EQ(c->inside.get(), copy.child(0));
    // World is not part of the template, so the copy shares it.
    EXPECT_EQ(c->outside.get(), &world);
    EXPECT_EQ(c->sibling.get(), copy.child(0)->getComponent<Linker>());
    EXPECT_EQ(copy.child(0)->tag(), "ring");
    // Child keeps its local offset, turned with the copy: (1,0,0) under a 90° turn about y → (0,0,-1).
    const Vec3 p = copy.child(0)->position();
    EXPECT_NEAR(p.x, 10, 1e-5);
    // The turned offset (0, 0, -1) added to the copy's position (10, 2, -5) gives z = -6.
    EXPECT_NEAR(p.z, -6, 1e-5);
    // The template itself is untouched and never runs.
    EXPECT_EQ(root.inside.get(), &ring);
    EXPECT_FALSE(templ.activeInHierarchy());
}

TEST(Rotation, ThreeAnglesTurnZThenXThenY) {
    // A turn of θ about y maps (x, y, z) to (x cos θ + z sin θ, y, −x sin θ + z cos θ).
    const Vec3 v = eulerDegrees({0, 30, 0}) * Vec3(1, 0, 0);
    EXPECT_NEAR(v.x, std::cos(glm::radians(30.0f)), 1e-6);
    EXPECT_NEAR(v.z, -std::sin(glm::radians(30.0f)), 1e-6);
    // z first, then x: (1,0,0) → z 90° → (0,1,0) → x 90° → (0,0,1).
    const Vec3 w = eulerDegrees({90, 0, 90}) * Vec3(1, 0, 0);
    EXPECT_NEAR(w.z, 1, 1e-6);
    // There and back returns the same angles because x = 10° is well away from ±90°, where the y
    // and z turns share an axis and the three angles are no longer unique.
    const Vec3 back = toEulerDegrees(eulerDegrees({10, 20, 30}));
    EXPECT_NEAR(back.x, 10, 1e-3);
    EXPECT_NEAR(back.y, 20, 1e-3);
    EXPECT_NEAR(back.z, 30, 1e-3);
}

// The float range may return both of its ends, the integer range never its upper one. So range(0,
// 1) can only be 0, and the empty range(5, 5) gives its start.
TEST(Random, RangesIncludeAndExcludeTheirEnds) {
    Random a(7), b(7);
    bool sawZero = false;
    for (int i = 0; i < 1000; ++i) {
        const float f = a.range(16.0f, 20.0f);
        EXPECT_GE(f, 16.0f);
        EXPECT_LE(f, 20.0f);
        EXPECT_EQ(f, b.range(16.0f, 20.0f)); // same seed, same draws
        const int n = a.range(0, 3);
        // Drawn only to keep b in step with a; without it the float comparison of the next round
        // would compare different draws.
        b.range(0, 3);
        EXPECT_GE(n, 0);
        EXPECT_LT(n, 3);
        sawZero |= n == 0;
    }
    EXPECT_TRUE(sawZero);
    EXPECT_EQ(a.range(0, 1), 0);
    EXPECT_EQ(a.range(5, 5), 5);
}

TEST(Instantiate, TaggedObjectsAreListedFromCopyToDestroyAndNeverFromTemplates) {
    Engine engine{{.echoLog = false}};
    Scene& scene = engine.scene();
    auto& templ = scene.createTemplate("Group");
    // The tag sits on a child, so it has to reach the lists through the copying of the whole tree.
    scene.createObject("Ring", &templ).setTag("ring");
    EXPECT_TRUE(scene.withTag("ring").empty()) << "a template's objects are not live";

    SceneObject& a = scene.instantiate(templ, {0, 0, 0}, identityRotation());
    SceneObject& b = scene.instantiate(templ, {1, 0, 0}, identityRotation());
    SceneObject* ringA = a.children()[0];
    SceneObject* ringB = b.children()[0];
    EXPECT_EQ(scene.withTag("ring"), (std::vector<SceneObject*>{ringA, ringB}));
    b.setActive(false);
    EXPECT_EQ(scene.withTag("ring").size(), 2u) << "hidden objects stay listed";

    // A new tag moves the object from one list to the other at once, with no frame in between.
    ringA->setTag("monster");
    EXPECT_EQ(scene.withTag("ring"), (std::vector<SceneObject*>{ringB}));
    EXPECT_EQ(scene.withTag("monster"), (std::vector<SceneObject*>{ringA}));
    // "Untagged" takes the object off its list and has no list of its own.
    ringA->setTag("Untagged");
    EXPECT_TRUE(scene.withTag("monster").empty());
    EXPECT_TRUE(scene.withTag("Untagged").empty());

    // Destroys the parent; its child ringB, the last one tagged "ring", goes with it.
    scene.destroy(b);
    EXPECT_EQ(scene.withTag("ring").size(), 1u) << "listed until the end of the frame";
    // Called directly because this test runs no frame that would do it.
    scene.removeDestroyed();
    EXPECT_TRUE(scene.withTag("ring").empty());
}
