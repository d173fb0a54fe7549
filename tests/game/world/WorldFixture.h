/*
 * Gives the world tests an engine with the audio and world types registered, and helpers to add
 * components by type name, find or count objects, search the log and step frames. Each test gets
 * its own engine, so objects and log lines don't carry over from one test to another.
 */
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "game/world/Types.h"
#include "platform/audio/Audio.h"
#include "platform/audio/Types.h"
#include "platform/core/Engine.h"

namespace tw::test {

// An engine with the world's types, and helpers to build tiles, templates and obstacles in code.
struct WorldFixture : ::testing::Test {
    Engine engine{{.echoLog = false}};
    // Bound to the engine's scene, so it must be declared after the engine.
    Scene& scene = engine.scene();

    WorldFixture() {
        registerAudioTypes(engine.registry());
        registerWorldTypes(engine.registry());
    }

    // An unregistered name throws std::logic_error, and a component that is not a T throws
    // std::bad_cast from the reference cast.
    template <class T = Component>
    T& add(SceneObject& o, const std::string& type) {
        const TypeInfo* info = engine.registry().find(type);
        if (!info) throw std::logic_error("unregistered type " + type);
        return dynamic_cast<T&>(scene.addComponent(o, *info));
    }
    // Top-level objects (copies land there) with this name.
    std::size_t countNamed(const std::string& name) const {
        std::size_t n = 0;
        // Objects already marked for destruction are left out, so a replaced tile is not counted
        // along with its successor.
        scene.forEach([&](const SceneObject& o) { n += o.name() == name && !o.destroyPending(); });
        return n;
    }
    // Returns the first match in the scene's order, or null if there is none.
    SceneObject* findLive(const std::string& name) const {
        SceneObject* found = nullptr;
        scene.forEach([&](const SceneObject& o) {
            if (!found && o.name() == name && !o.destroyPending()) found = const_cast<SceneObject*>(&o);
        });
        return found;
    }
    std::size_t logCount(const std::string& part) const {
        std::size_t n = 0;
        for (const auto& l : const_cast<Engine&>(engine).log().lines()) n += l.text.find(part) != std::string::npos;
        return n;
    }
    void run(double seconds, double dt) {
        // Adding 0.5 rounds to the nearest whole frame, so a quotient just below 190 still gives
        // 190.
        const int frames = static_cast<int>(seconds / dt + 0.5);
        for (int i = 0; i < frames; ++i) engine.frame(dt);
    }
};

inline void expectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

} // namespace tw::test
