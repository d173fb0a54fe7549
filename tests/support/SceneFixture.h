#pragma once
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/core/Engine.h"
#include "platform/data/SceneLoader.h"

namespace tw::test {

// An engine that loads its scene from JSON text under one file name, and finds objects and components
// by path; a missing one fails the test with the path it was looked up by.
struct SceneFixture {
    Engine engine;

    explicit SceneFixture(std::string sceneFile, EngineConfig config = {.echoLog = false})
        : engine(std::move(config)), sceneFile_(std::move(sceneFile)) {}

    void load(const std::string& json) { loadSceneText(engine, sceneFile_, json); }
    SceneObject& at(const std::string& path) {
        SceneObject* o = engine.scene().findByPath(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    template <class T>
    T& comp(const std::string& path) {
        T* c = at(path).getComponent<T>();
        if (!c) throw std::runtime_error("no component on " + path);
        return *c;
    }
    // `n` frames of `dt` seconds each.
    void frames(int n, double dt = 0.02) {
        for (int i = 0; i < n; ++i) engine.frame(dt);
    }

private:
    std::string sceneFile_;
};

} // namespace tw::test
