#pragma once
#include <map>
#include <string>
#include <vector>

#include "../../support/SceneFixture.h"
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
    std::vector<std::string> inside;   // one per onTriggerStay
    std::vector<std::string> exits;    // one per onTriggerExit
    std::vector<std::string> begins2D; // one per onCollisionEnter2D
    Vec3 lastNormal{0};
    void onCollisionStay(const Contact& c) override {
        stays.push_back(c.other->name());
        lastNormal = c.normal;
    }
    void onTriggerEnter(SceneObject& other) override { entries.push_back(other.name()); }
    void onTriggerStay(SceneObject& other) override { inside.push_back(other.name()); }
    void onTriggerExit(SceneObject& other) override { exits.push_back(other.name()); }
    void onCollisionEnter2D(const Contact2D& c) override { begins2D.push_back(c.other->name()); }
};

// An engine with both physics worlds and a scene from JSON text.
struct PhysicsFixture : SceneFixture {
    PhysicsFixture() : SceneFixture("main.json") {
        registerPhysicsTypes(engine.registry());
        engine.registry().add<Recorder>("Recorder");
        installPhysicsModules(engine);
    }
    Recorder& rec(const std::string& path) { return comp<Recorder>(path); }
    // One fixed step per frame.
    void steps(int n) { frames(n, 0.02); }
    PhysicsWorld& world() { return engine.module<PhysicsWorld>(); }
};

} // namespace tw::test
