// Scale: the real scene with landscape 3 copied 1, 10 and 100 times side by side in depth (each copy 30
// units behind the one before, its own paths; the copies share the templates), played by the autopilot
// from the menu as a player would (the copies are shown with landscape 3). For each size it prints the
// load, the first frame after the landscapes are shown (their volumes enter the physics world), and the
// steady frame in play in µs per frame and per object; then the physics step alone: the first one after
// the load (every volume is built as the scene loads), the first one after the landscapes are shown, and
// a steady one in play (after a frame of play: the runner running, the obstacles and rings the behaviours
// moved followed); and the runs the autopilot lost meanwhile (a loss reloads the scene: then the steady
// frame is partly the menu's; the steady step counts only steps of runs not lost). Each figure is the
// median of five loads, the losses their sum.
// A second table does the same for a field of crates (static boxes) shown at once beside a resting ball,
// 170, 1,700 and 17,000 of them: the physics step with the most volumes entering at once, against a step
// of the field at rest (nothing moves: nearly free); and the step that takes them all out when they are
// hidden again.
// Usage: bench_scale [COPIES...]  (default 1 10 100; the crate field runs with the defaults only)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/BootGame.h"
#include "game/controller/StoreKeys.h"
#include "game/player/Autopilot.h"
#include "platform/core/Engine.h"
#include "platform/data/SceneLoader.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Types.h"
#include "platform/store/ProgressStore.h"

namespace {

using namespace tw;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kFrame = 1.0 / 60;
constexpr float kDepthStep = 30;
constexpr int kLoads = 5; // of each landscape size

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Every text that names an object under /Scene3 names the same object of copy `name` instead.
void renamePaths(nlohmann::json& j, const std::string& name) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if (s.rfind("/Scene3/", 0) == 0 || s == "/Scene3") j = "/" + name + s.substr(7);
        return;
    }
    if (j.is_structured())
        for (auto& v : j) renamePaths(v, name);
}

// A folder holding the scene's files with world3.json's landscape copied `copies` times.
fs::path writeScene(const fs::path& dir, int copies) {
    const fs::path source = fs::path(TW_SOURCE_DIR) / "content" / "scenes";
    fs::create_directories(dir);
    for (const auto& f : fs::directory_iterator(source))
        fs::copy_file(f.path(), dir / f.path().filename(), fs::copy_options::overwrite_existing);
    nlohmann::json world = nlohmann::json::parse(std::ifstream(source / "world3.json"));
    nlohmann::json& objects = world["objects"];
    const nlohmann::json original = objects.at(0);
    for (int k = 1; k < copies; ++k) {
        nlohmann::json copy = original;
        const std::string name = "Scene3_" + std::to_string(k);
        copy["name"] = name;
        renamePaths(copy, name);
        nlohmann::json position = copy.value("position", nlohmann::json::array({0, 0, 0}));
        position[2] = position[2].get<float>() + kDepthStep * static_cast<float>(k);
        copy["position"] = position;
        objects.push_back(std::move(copy));
    }
    std::ofstream(dir / "world3.json") << world.dump();
    return dir / "main.json";
}

struct Result {
    int copies = 0;
    std::size_t objects = 0, volumes = 0;
    double loadMs = 0, firstMs = 0, steadyUs = 0;
    double firstStepUs = 0, steadyStepUs = 0;
    double loadStepUs = 0;   // the first step after the load (the landscapes hidden)
    double hideStepUs = 0;   // crates: the step that takes them all out again
    double destroyMs = 0;    // crates: the frame that destroys them all
    std::int64_t losses = 0; // landscapes: runs the autopilot lost while measured (each a reload)
};

// One physics step of both worlds, as a frame runs it, in µs.
double physicsStepUs(Engine& engine) {
    const float dt = engine.time().fixedDeltaTime();
    const auto t0 = Clock::now();
    engine.module<PhysicsWorld>().fixedStep(dt);
    engine.module<Physics2D>().fixedStep(dt);
    return msSince(t0) * 1000;
}

// The median of `count` steps, in µs, each one after the other.
double restingStepUs(Engine& engine, int count) {
    std::vector<double> samples;
    for (int i = 0; i < count; ++i) samples.push_back(physicsStepUs(engine));
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// The autopilot playing landscape 3, the copies shown with each run it starts (a loss reloads the scene and
// hides them again).
class Play {
public:
    explicit Play(Engine& engine) : engine_(engine), pilot_(Autopilot::install(engine, {.landscape = 3})) {}

    void frame() {
        engine_.frame(kFrame);
        if (pilot_.runsStarted() == shownFor_) return;
        const SceneObject* landscape = engine_.scene().findByPath("/Scene3");
        if (!landscape || !landscape->activeInHierarchy()) return;
        for (SceneObject* root : engine_.scene().roots())
            if (root->name().rfind("Scene3_", 0) == 0) root->setActive(true);
        shownFor_ = pilot_.runsStarted();
    }
    // A run is on and its landscapes are shown.
    bool running() const { return shownFor_ == pilot_.runsStarted() && pilot_.losses() < pilot_.runsStarted(); }
    std::int64_t losses() const { return pilot_.losses(); }

    // The median of `count` physics steps, in µs, each after a frame of play (what the behaviours moved in it
    // is followed by the step); steps of a run that was lost are left out.
    double steadyStepUs(int count) {
        std::vector<double> samples;
        for (int tries = 0; std::ssize(samples) < count && tries < 20 * count; ++tries) {
            frame();
            const std::int64_t lost = losses();
            const bool was = running();
            const double us = physicsStepUs(engine_);
            if (was && losses() == lost) samples.push_back(us);
        }
        if (samples.empty()) throw std::runtime_error("the autopilot kept no run going");
        std::sort(samples.begin(), samples.end());
        return samples[samples.size() / 2];
    }

private:
    Engine& engine_;
    Autopilot& pilot_;
    std::int64_t shownFor_ = 0; // runsStarted() when the copies were last shown
};

Result measure(const fs::path& scene, int copies) {
    Result r;
    r.copies = copies;
    // Landscape 3 open, as after buying it.
    const auto game =
        bootGame({.echoLog = false, .storePath = ":memory:", .loadScene = false, .beforeScene = [](Engine& e) {
                      e.module<ProgressStore>().setInt(keys::Round, 1);
                      e.module<ProgressStore>().setInt(keys::Round2, 1);
                  }});
    Engine& engine = *game;
    auto t0 = Clock::now();
    loadSceneFile(engine, scene.string());
    r.loadMs = msSince(t0);
    r.loadStepUs = physicsStepUs(engine);
    // The pilot clicks through the menus; its run shows /Scene3, the copies come with it.
    Play play(engine);
    for (int i = 0; i < 600 && !play.running(); ++i) play.frame();
    if (!play.running()) throw std::runtime_error("the autopilot started no run");
    // The physics step that takes the shown landscapes' volumes in, and later a steady one.
    r.firstStepUs = physicsStepUs(engine);
    // The slowest of the next three frames.
    for (int i = 0; i < 3; ++i) {
        t0 = Clock::now();
        play.frame();
        r.firstMs = std::max(r.firstMs, msSince(t0));
    }
    for (int i = 0; i < 600; ++i) play.frame();
    // Ten seconds into the run (before the autopilot is likely to lose one).
    r.steadyStepUs = play.steadyStepUs(200);
    r.volumes = engine.module<PhysicsWorld>().volumeCount();
    std::vector<double> samples;
    for (int rep = 0; rep < 5; ++rep) {
        const int frames = 600;
        t0 = Clock::now();
        for (int i = 0; i < frames; ++i) play.frame();
        samples.push_back(msSince(t0) * 1000 / frames);
    }
    std::sort(samples.begin(), samples.end());
    r.steadyUs = samples[samples.size() / 2];
    r.objects = engine.scene().liveObjectCount();
    r.losses = play.losses();
    return r;
}

// Each figure the median of `count` measurements (a first step is one sample a load: taken over several).
template <class Measure>
Result medianOf(int count, Measure measure) {
    std::vector<Result> all;
    for (int i = 0; i < count; ++i) all.push_back(measure());
    Result r = all.front();
    auto median = [&](double Result::*field) {
        std::vector<double> v;
        for (const Result& x : all) v.push_back(x.*field);
        std::sort(v.begin(), v.end());
        r.*field = v[v.size() / 2];
    };
    for (double Result::*field : {&Result::loadMs, &Result::firstMs, &Result::steadyUs, &Result::firstStepUs,
                                  &Result::steadyStepUs, &Result::loadStepUs})
        median(field);
    r.losses = 0;
    for (const Result& x : all) r.losses += x.losses;
    return r;
}

// A floor, a box body resting on it, and `count` crates in rows along x (as a landscape runs), hidden until
// the body has settled.
std::string crateField(int count) {
    std::string crates;
    for (int i = 0; i < count; ++i)
        crates += R"({ "name": "Crate", "position": [)" + std::to_string(3 + 1.5 * (i / 10)) + ", " +
                  std::to_string(0.5 + 1.2 * (i % 10)) + ", " + std::to_string((i * 7) % 5) +
                  R"(], "components": [ { "type": "BoxCollider" } ] }, )";
    return R"({ "physics": { "gravity": [0, -30, 0] }, "objects": [
      { "name": "Floor", "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider", "size": [20, 1, 4] } ] },
      { "name": "Ball", "position": [0, 0.5, 0], "components": [
        { "type": "Rigidbody", "freezePosition": "z", "freezeRotation": "xyz" }, { "type": "BoxCollider" } ] },
      { "name": "Crates", "active": false, "children": [ )" +
           crates + R"({ "name": "Last" } ] } ] })";
}

Result measureCrates(int count) {
    Result r;
    r.copies = count;
    Engine engine({.echoLog = false});
    registerPhysicsTypes(engine.registry());
    installPhysicsModules(engine);
    const std::string text = crateField(count);
    auto t0 = Clock::now();
    loadSceneText(engine, "crates.json", text);
    r.loadMs = msSince(t0);
    for (int i = 0; i < 50; ++i) physicsStepUs(engine); // builds the crates' volumes, hidden; the ball settles
    engine.scene().findByPath("/Crates")->setActive(true);
    r.firstStepUs = physicsStepUs(engine);
    for (int i = 0; i < 50; ++i) physicsStepUs(engine);
    r.steadyStepUs = restingStepUs(engine, 200);
    r.objects = engine.scene().liveObjectCount();
    r.volumes = engine.module<PhysicsWorld>().volumeCount();
    engine.scene().findByPath("/Crates")->setActive(false);
    r.hideStepUs = physicsStepUs(engine);
    engine.scene().destroy(*engine.scene().findByPath("/Crates"));
    t0 = Clock::now();
    engine.frame(kFrame); // takes them down at its end
    r.destroyMs = msSince(t0);
    return r;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::max(1, std::atoi(argv[i])));
    if (sizes.empty()) sizes = {1, 10, 100};
    char pattern[] = "/tmp/tw-scale-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("bench_scale: mkdtemp");
        return 1;
    }
    const fs::path root = pattern;
    int status = 0;
    const bool defaults = argc < 2;
    std::printf("copies objects volumes load_ms first_ms steady_us_per_frame ns_per_object first/steady"
                " | load_step_us shown_step_us steady_step_us load/steady shown/steady losses\n");
    try {
        for (int n : sizes) {
            const Result r = medianOf(kLoads, [&] { return measure(writeScene(root / std::to_string(n), n), n); });
            std::printf("%6d %7zu %7zu %7.1f %8.3f %19.1f %13.1f %12.1f | %12.1f %13.1f %14.1f %11.1f %12.1f %6lld\n",
                        r.copies, r.objects, r.volumes, r.loadMs, r.firstMs, r.steadyUs,
                        r.steadyUs * 1000 / static_cast<double>(r.objects), r.firstMs * 1000 / r.steadyUs, r.loadStepUs,
                        r.firstStepUs, r.steadyStepUs, r.loadStepUs / r.steadyStepUs, r.firstStepUs / r.steadyStepUs,
                        static_cast<long long>(r.losses));
            std::fflush(stdout);
        }
        if (defaults) {
            std::printf(
                "\ncrates objects volumes load_ms first_step_us steady_step_us first/steady hide_step_us destroy_ms\n");
            for (int n : {170, 1700, 17000}) {
                const Result r = measureCrates(n);
                std::printf("%6d %7zu %7zu %7.1f %13.1f %14.1f %12.1f %12.1f %8.2f\n", r.copies, r.objects, r.volumes,
                            r.loadMs, r.firstStepUs, r.steadyStepUs, r.firstStepUs / r.steadyStepUs, r.hideStepUs,
                            r.destroyMs);
                std::fflush(stdout);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_scale: %s\n", e.what());
        status = 1;
    }
    fs::remove_all(root);
    return status;
}
