// One fixed physics step (3D and 2D worlds) of a busy run: the player on 20 road tiles, 50 obstacles
// and 300 ring triggers in 60 groups drifting past the player. Beside it, the peer: the same bodies made
// and moved on Bullet and Box2D directly, with the touches read from Bullet's manifolds the same way, and
// no scene in between. The engine's step should cost at most 1.15 times the peer's.
#include <LinearMath/btQuickprof.h>
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/SceneLoader.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Types.h"

using namespace tw;

namespace {

// Builds the scene text by appending to one objects array. The player is written first without a
// comma and each later object brings its own leading comma, so the loops can change length, even
// to zero, and the JSON stays valid.
std::string busyScene() {
    std::string objects = R"({ "name": "Player", "position": [0, 0.5, 0], "components": [
        { "type": "Rigidbody", "freezeRotation": "xyz", "freezePosition": "z" },
        { "type": "BoxCollider", "size": [0.8, 1, 0.8], "friction": 0 } ] })";
    // Tile centres run from -38 to 38 in steps of 4, the tile's own width, so the road covers x =
    // -40 to 40 without a gap. Its top lies at y = 0, where the player's 1-high box, centred at
    // 0.5, rests.
    for (int i = 0; i < 20; ++i)
        objects += R"(, { "name": "Road", "layer": 8, "position": [)" + std::to_string(-40 + 4 * i + 2) +
                   R"(, -0.5, 0], "components": [ { "type": "BoxCollider", "size": [4, 1, 6] },
                                                    { "type": "BoxCollider2D", "size": [4, 1] } ] })";
    // At y = 4 the 1-high boxes reach down to 3.5, well over the player's top at 1, so they load
    // the world without blocking the player.
    for (int i = 0; i < 50; ++i)
        objects += R"(, { "name": "Obstacle", "tag": "monster", "position": [)" + std::to_string(-40 + 1.6 * i) +
                   R"(, 4, 0], "components": [ { "type": "BoxCollider", "size": [1, 1, 3] } ] })";
    // The group sits at z = -5 and each ring's collider centre is 5 further on, which puts the
    // volumes at z = 0, across the player's path. g % 3 spreads the groups over three heights.
    for (int g = 0; g < 60; ++g) {
        objects += R"(, { "name": "RingGroup", "position": [)" + std::to_string(-40 + (80.0 / 60) * g) + R"(, )" +
                   std::to_string(g % 3) + R"(, -5], "children": [)";
        for (int r = 0; r < 5; ++r)
            objects += std::string(r ? ", " : "") + R"({ "name": "Ring", "tag": "ring", "position": [)" +
                       std::to_string(0.9 * r) + R"(, -1, 0], "components": [
                       { "type": "BoxCollider", "size": [0.6, 0.6, 12], "center": [0, 0, 5], "isTrigger": true } ] })";
        objects += "] }";
    }
    return R"({ "physics": { "gravity": [0, -30, 0] }, "objects": [ )" + objects + " ] }";
}

// The engine's side of the comparison. The types and physics modules must be in place before the
// scene text that uses them is loaded.
struct Busy {
    Engine engine{{.echoLog = false}};
    std::vector<SceneObject*> groups;
    Busy() {
        registerPhysicsTypes(engine.registry());
        installPhysicsModules(engine);
        loadSceneText(engine, "bench.json", busyScene());
        for (SceneObject* o : engine.scene().roots())
            if (o->name() == "RingGroup") groups.push_back(o);
        // Runs one frame here so that the work of starting up stays out of the timed loops.
        engine.frame(0.02);
    }
    // Moves only the group objects, and their five rings follow as children. A group passing the
    // left end re-enters on the right with its overshoot kept: -39.98 becomes -40.04, then 39.96,
    // so the spacing survives any number of steps.
    void drift() {
        for (SceneObject* g : groups) {
            Vec3 p = g->position();
            p.x -= 0.06f;
            if (p.x < -40) p.x += 80;
            g->setPosition(p);
        }
    }
    // Calls the modules' fixed step directly instead of engine.frame(), so the rest of a frame is
    // not timed.
    void step() {
        for (const auto& m : engine.modules()) m->fixedStep(0.02f);
    }
};

void BM_PhysicsStepRingsDrifting(benchmark::State& state) {
    Busy b;
    for (auto _ : state) {
        b.drift();
        b.step();
    }
    state.counters["volumes"] = static_cast<double>(b.engine.module<PhysicsWorld>().volumeCount());
}
BENCHMARK(BM_PhysicsStepRingsDrifting)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStepNothingMoved(benchmark::State& state) {
    Busy b;
    for (auto _ : state) b.step();
}
BENCHMARK(BM_PhysicsStepNothingMoved)->Unit(benchmark::kMicrosecond);

void BM_GroundQuery(benchmark::State& state) {
    Busy b;
    Physics2D& flat = b.engine.module<Physics2D>();
    // The circle is centred on the seam between the tiles at x = -2 and x = 2 and reaches above
    // their top at y = 0, so it overlaps two colliders. Layer 8 is the one busyScene() gives the
    // road.
    for (auto _ : state) benchmark::DoNotOptimize(flat.overlapCircle({0, -0.05f}, 0.2f, LayerMask::of(8)));
}
BENCHMARK(BM_GroundQuery)->Unit(benchmark::kMicrosecond);

// The same bodies as busyScene(), made on the libraries directly, as the engine configures them.
struct Peer {
    // The world keeps pointers to the four objects declared before it, so they have to be
    // constructed first.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    bt32BitAxisSweep3 broadphase{btVector3(-5000, -5000, -5000), btVector3(5000, 5000, 5000), 16384, nullptr, true};
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    struct Ring {
        btRigidBody* body;
        float dx;
    };
    std::vector<Ring> rings;
    std::vector<btVector3> groups;
    b2World flat{b2Vec2(0, -30)};
    int touches = 0;

    // Mass 0 makes a body static in Bullet. Such bodies start asleep and their filter mask leaves
    // out the static group, so road, obstacles and rings form no pairs among themselves; only
    // pairs with the player remain.
    btRigidBody& add(btCollisionShape* shape, float mass, const btVector3& at, float friction, bool dynamic) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_friction = friction;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        btRigidBody& b = *bodies.back();
        b.setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        b.setInterpolationWorldTransform(b.getWorldTransform());
        b.setActivationState(dynamic ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
        world.addRigidBody(&b, dynamic ? btBroadphaseProxy::DefaultFilter : btBroadphaseProxy::StaticFilter,
                           dynamic ? btBroadphaseProxy::AllFilter
                                   : btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        return b;
    }
    // Takes half extents, as btBoxShape does, where the scene text gives full sizes: the player's
    // 0.8 x 1 x 0.8 is 0.4, 0.5, 0.4 here. The shape stays owned by `shapes`.
    btCollisionShape* box(float x, float y, float z) {
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(x, y, z)));
        return shapes.back().get();
    }

    Peer() {
        // As the engine does: Bullet's profiler zones do nothing.
        btSetCustomEnterProfileZoneFunc([](const char*) {});
        btSetCustomLeaveProfileZoneFunc([] {});
        world.setGravity(btVector3(0, -30, 0));
        // Bounding boxes are then refreshed for active bodies only, which spares the sleeping
        // static ones and is why drift() must activate the rings it moves.
        world.setForceUpdateAllAabbs(false);
        btRigidBody& player = add(box(0.4f, 0.5f, 0.4f), 1, btVector3(0, 0.5f, 0), 0, true);
        // The zero factors stand for the scene's freezePosition "z" and full freezeRotation.
        player.setLinearFactor(btVector3(1, 1, 0));
        player.setAngularFactor(btVector3(0, 0, 0));
        for (int i = 0; i < 20; ++i) {
            const float x = static_cast<float>(-40 + 4 * i + 2);
            add(box(2, 0.5f, 3), 0, btVector3(x, -0.5f, 0), 0.5f, false);
            b2BodyDef def;
            def.position.Set(x, -0.5f);
            b2PolygonShape shape;
            shape.SetAsBox(2, 0.5f);
            flat.CreateBody(&def)->CreateFixture(&shape, 1);
        }
        for (int i = 0; i < 50; ++i) add(box(0.5f, 0.5f, 1.5f), 0, btVector3(-40 + 1.6f * i, 4, 0), 0.5f, false);
        for (int g = 0; g < 60; ++g) {
            groups.emplace_back(-40 + (80.0f / 60) * g, static_cast<float>(g % 3), -5);
            for (int r = 0; r < 5; ++r) {
                btRigidBody& ring = add(box(0.3f, 0.3f, 6), 0, groups.back() + btVector3(0.9f * r, -1, 5), 0.5f, false);
                // Contacts are still found but push nothing, which matches isTrigger in the scene.
                ring.setCollisionFlags(ring.getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
                rings.push_back({&ring, 0.9f * r});
            }
        }
        step();
    }
    void drift() {
        for (std::size_t g = 0; g < groups.size(); ++g) {
            btVector3& p = groups[g];
            p.setX(p.x() - 0.06f);
            if (p.x() < -40) p.setX(p.x() + 80);
            // Rings were added five to a group in group order, so group g owns indices g * 5 to g
            // * 5 + 4.
            for (std::size_t r = g * 5; r < g * 5 + 5; ++r) {
                btRigidBody& body = *rings[r].body;
                // The first move turns a static ring into a kinematic one and keeps it awake;
                // without that its bounding box would stay at the old place. Later moves skip
                // this.
                if (body.isStaticObject()) {
                    body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                           btCollisionObject::CF_KINEMATIC_OBJECT);
                    body.forceActivationState(DISABLE_DEACTIVATION);
                }
                const btTransform t(btQuaternion::getIdentity(), p + btVector3(rings[r].dx, -1, 5));
                // Bullet derives a kinematic body's velocity from its interpolation transform. A
                // normal 0.06 move gives 3 units per second, but the wrap of almost 80 would give
                // about 4000, so beyond 2 units the old transform is overwritten too.
                const bool jump = (body.getWorldTransform().getOrigin() - t.getOrigin()).length() > 2;
                body.setWorldTransform(t);
                if (jump) body.setInterpolationWorldTransform(t);
            }
        }
    }
    void step() {
        // Zero substeps makes Bullet advance once by exactly 0.02 s, with no accumulator or
        // interpolation.
        world.stepSimulation(0.02f, 0);
        flat.Step(0.02f, 8, 3);
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            // Counts a manifold once, however many of its points touch; points up to 0.02 apart
            // count as touching.
            for (int j = 0; j < m->getNumContacts(); ++j)
                if (m->getContactPoint(j).getDistance() <= 0.02f) {
                    ++touches;
                    break;
                }
        }
    }
};

void BM_PeerStepRingsDrifting(benchmark::State& state) {
    Peer p;
    for (auto _ : state) {
        p.drift();
        p.step();
    }
    // 1 player, 20 tiles, 50 obstacles and 300 rings make 371; the Box2D bodies are not included.
    state.counters["volumes"] = static_cast<double>(p.world.getNumCollisionObjects());
}
BENCHMARK(BM_PeerStepRingsDrifting)->Unit(benchmark::kMicrosecond);

// Without drift() the rings remain static and asleep, so this measures the world at rest around
// the player.
void BM_PeerStepNothingMoved(benchmark::State& state) {
    Peer p;
    for (auto _ : state) p.step();
}
BENCHMARK(BM_PeerStepNothingMoved)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
