// One fixed physics step (3D and 2D worlds) of a busy run: the player on 20 road tiles, 50 obstacles
// and 300 ring triggers in 60 groups drifting past the player; the same step when nothing moved; the
// ground query.
#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK_MAIN();
