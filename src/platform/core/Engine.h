#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/EngineModule.h"
#include "platform/core/Log.h"
#include "platform/core/ModuleTable.h"
#include "platform/core/Random.h"
#include "platform/core/Registry.h"
#include "platform/core/RoutineRunner.h"
#include "platform/core/Scene.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Time.h"

namespace tw {

// The platforms the game can believe it runs on: --platform and a replay's header take only these.
inline constexpr std::array<std::string_view, 4> kPlatformNames = {"android", "ios", "standalone", "webgl"};
inline bool knownPlatform(std::string_view name) {
    for (std::string_view p : kPlatformNames)
        if (p == name) return true;
    return false;
}

struct EngineConfig {
    std::uint32_t seed = 1;
    float maxFrameSeconds = 0.5f;
    float fixedDeltaTime = 0.02f;
    bool echoLog = true;
    // The running platform's identity: "standalone", "android", "ios" or "webgl".
    std::string platform = "standalone";
};

// The whole game loop: one call of frame() runs the steps of a frame in their fixed order.
class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Scene& scene() { return *scene_; }
    const Scene& scene() const { return *scene_; }
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Log& log() { return log_; }
    Random& random() { return random_; }
    Registry& registry() { return registry_; }
    RoutineRunner& routines() { return routines_; }
    Scheduler& scheduler() { return scheduler_; }
    const std::string& platform() const { return platform_; }
    // The seed the random source started from (a recording writes it down).
    std::uint32_t seed() const { return seed_; }

    // Modules, looked up by type in constant time.
    template <class M>
    M& addModule(std::unique_ptr<M> module) {
        M& ref = *module;
        typed_.put(ModuleTable::moduleKey<M>(), module.get());
        modules_.push_back(std::move(module));
        return ref;
    }
    template <class M>
    M* findModule() const {
        return static_cast<M*>(typed_.find(ModuleTable::moduleKey<M>()));
    }
    template <class M>
    M& module() const {
        if (M* m = findModule<M>()) return *m;
        throw std::logic_error(std::string("engine module missing: ") + typeid(M).name());
    }
    const std::vector<std::unique_ptr<EngineModule>>& modules() const { return modules_; }

    // One frame of `realSeconds` of real time.
    void frame(double realSeconds);

    // The scene "main": how to build it, building it, and rebuilding it after the current frame.
    void setSceneBuilder(std::function<void(Engine&)> builder) { builder_ = std::move(builder); }
    void loadScene();
    void requestReload() { reloadRequested_ = true; }
    bool reloadPending() const { return reloadRequested_; }
    void requestQuit() { quitRequested_ = true; }
    // A run starts afresh, as on a new engine: the random source from `seed`, the clocks from zero and the
    // time scale at 1 (an online run's ticket names the seed; the server plays the run on a new engine).
    void beginRun(std::uint32_t seed);
    bool quitRequested() const { return quitRequested_; }
    // What one load of the scene leaves for the next (the landscape a retry plays): process state, kept
    // across reloads like the time scale, never stored.
    std::map<std::string, std::int64_t, std::less<>>& carried() { return carried_; }

    // Runs one behaviour callback; an exception is logged as one line and the frame goes on.
    template <class F>
    void guarded(Component& c, const char* callback, F&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            reportError(c, callback, e.what());
        }
    }
    void reportError(Component& c, const char* callback, const char* message);
    void reportError(const std::string& where, const char* message);

    void componentAdded(Component& c);
    void componentRemoved(Component& c);
    void objectDeactivated(SceneObject& o);

private:
    void startPhase();
    void fixedPhase();
    void updatePhase();
    void endOfFramePhase();
    void clearScene();

    Time time_;
    Log log_;
    Random random_;
    Registry registry_;
    RoutineRunner routines_{*this};
    Scheduler scheduler_{*this};
    std::unique_ptr<Scene> scene_;
    std::vector<std::unique_ptr<EngineModule>> modules_;
    ModuleTable typed_;
    std::function<void(Engine&)> builder_;
    bool reloadRequested_ = false;
    bool quitRequested_ = false;
    std::string platform_;
    std::uint32_t seed_ = 1;
    std::map<std::string, std::int64_t, std::less<>> carried_;
};

template <class T>
T& Scene::addComponent(SceneObject& object) {
    return static_cast<T&>(addComponent(object, engine_.registry().typeOf<T>()));
}

} // namespace tw
