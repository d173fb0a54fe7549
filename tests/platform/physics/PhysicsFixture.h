#pragma once
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/SceneLoader.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Types.h"

namespace tw::test {

// Writes down the physics calls its object receives.
class Recorder : public Behaviour {
public:
    std::vector<std::string> stays;    // other object's name, one per onCollisionStay
    std::vector<std::string> entries;  // one per onTriggerEnter
    std::vector<std::string> begins2D; // one per onCollisionEnter2D
    Vec3 lastNormal{0};
    void onCollisionStay(const Contact& c) override {
        stays.push_back(c.other->name());
        lastNormal = c.normal;
    }
    void onTriggerEnter(SceneObject& other) override { entries.push_back(other.name()); }
    void onCollisionEnter2D(const Contact2D& c) override { begins2D.push_back(c.other->name()); }
};

// An engine with both physics worlds and a scene from JSON text.
struct PhysicsFixture {
    Engine engine{{.echoLog = false}};

    PhysicsFixture() {
        registerPhysicsTypes(engine.registry());
        engine.registry().add<Recorder>("Recorder");
        installPhysicsModules(engine);
    }
    void load(const std::string& json) { loadSceneText(engine, "main.json", json); }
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
    Recorder& rec(const std::string& path) { return comp<Recorder>(path); }
    // One fixed step per frame.
    void steps(int n) {
        for (int i = 0; i < n; ++i) engine.frame(0.02);
    }
    PhysicsWorld& world() { return engine.module<PhysicsWorld>(); }
};

} // namespace tw::test
