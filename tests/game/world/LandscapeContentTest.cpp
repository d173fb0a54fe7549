// The landscapes' scene files keep the world's promises: every template carries its class, every deadly
// copy's volume reaches the player's plane, and every copy heads for the limit or threshold that ends it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/BootGame.h"
#include "game/world/Obstacles.h"
#include "game/world/Spawners.h"
#include "game/world/Types.h"
#include "platform/core/Engine.h"
#include "platform/data/SceneLoader.h"
#include "platform/physics/Colliders.h"

using namespace tw;

namespace {

constexpr float kLaneZ = 0; // the player's plane

struct LandscapeContent : ::testing::Test {
    std::unique_ptr<Engine> game = bootGame({.echoLog = false, .storePath = ":memory:", .loadScene = false});
    Engine& engine = *game;
    std::set<std::string> worldTypes;

    LandscapeContent() {
        SceneDocument doc;
        for (int n = 1; n <= 4; ++n) {
            SceneDocument one =
                readSceneFile(std::string(TW_SOURCE_DIR) + "/content/scenes/world" + std::to_string(n) + ".json");
            doc.files.insert(doc.files.end(), one.files.begin(), one.files.end());
        }
        buildScene(engine, doc);
        Registry world;
        registerWorldTypes(world);
        for (const auto& [name, info] : world.types()) worldTypes.insert(name);
    }

    // Every template paired with the place and turn it is copied at.
    template <class F>
    void forEachCopy(F&& f) {
        const auto visit = [&](const SceneObject& o) {
            for (const auto& c : o.components()) {
                if (auto* w = dynamic_cast<const WrapAround*>(c.get())) f(o, w->templ, w->row().restart, w->row().turn);
                if (auto* s = dynamic_cast<const TimedSpawner*>(c.get())) {
                    if (auto* m = dynamic_cast<const MoveMonster1*>(s))
                        for (const ObjectRef& t : m->monsters) f(o, t, s->row().position, s->row().turn);
                    else f(o, s->templ, s->row().position, s->row().turn);
                }
            }
        };
        engine.scene().forEach(visit);
        for (const SceneObject* t : engine.scene().templates()) visit(*t);
    }
};

} // namespace

TEST_F(LandscapeContent, EveryTemplateCarriesAWorldClass) {
    ASSERT_FALSE(engine.scene().templates().empty());
    for (const SceneObject* t : engine.scene().templates()) {
        bool carries = false;
        for (const auto& c : t->components()) carries = carries || worldTypes.count(c->typeName());
        EXPECT_TRUE(carries) << "template " << t->name();
    }
}

TEST_F(LandscapeContent, DeadlyCopiesReachThePlayersPlaneAndEveryCopyHeadsForItsEnd) {
    int copies = 0;
    forEachCopy([&](const SceneObject& by, const ObjectRef& ref, Vec3 at, Vec3 turn) {
        ASSERT_TRUE(ref.alive()) << by.path() << ": template missing";
        const SceneObject& t = *ref;
        SCOPED_TRACE(by.path() + " copies " + t.name());
        ++copies;
        const Quat r = eulerDegrees(turn);
        // Own −x times the speed, in the world: toward −x, so the limit or threshold comes.
        float speed = 0;
        for (const auto& c : t.components()) {
            if (auto* w = dynamic_cast<const WrapAround*>(c.get())) speed = w->speed;
            if (auto* m = dynamic_cast<const OneWayMover*>(c.get())) speed = m->speed;
        }
        const Vec3 travel = r * Vec3(-speed, 0, 0);
        if (speed != 0) {
            EXPECT_LT(travel.x, 0);
        }
        if (t.tag() != "monster") return;
        auto* box = t.getComponent<BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->isTrigger);
        float lo = 1e9f, hi = -1e9f;
        for (int i = 0; i < 8; ++i) {
            const Vec3 corner = box->center + 0.5f * box->size * Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
            const float z = (at + r * corner).z;
            lo = std::min(lo, z);
            hi = std::max(hi, z);
        }
        // The volume is on the plane from the start, or its travel carries it onto the plane.
        const bool onPlane = lo <= kLaneZ && hi >= kLaneZ;
        const bool towardPlane = (hi < kLaneZ && travel.z > 0) || (lo > kLaneZ && travel.z < 0);
        EXPECT_TRUE(onPlane || towardPlane) << "z from " << lo << " to " << hi << ", moving " << travel.z;
    });
    EXPECT_GE(copies, 30);
}
