#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Describe.h"
#include "platform/core/EngineModule.h"
#include "platform/core/Math.h"
#include "platform/physics/DirtyObjects.h"
#include "platform/physics/LayerMask.h"

namespace tw {

class Engine;

// A flat volume in the x-y plane. Without a Rigidbody2D on its object it is static and follows the object.
// The 2D world takes boxes that are not turned about z; circles and turned boxes are refused at load.
class Collider2D : public Component {
public:
    Vec2 offset{0};
    bool isTrigger = false;

    template <class T>
    static void describeCommon(Describe<T>& d) {
        d.field("offset", &Collider2D::offset).field("isTrigger", &Collider2D::isTrigger);
    }
};

class CircleCollider2D : public Collider2D {
public:
    float radius = 0.5f;
    static void describe(Describe<CircleCollider2D>& d) {
        describeCommon(d);
        d.field("radius", &CircleCollider2D::radius);
    }
    std::string loadProblem() const override;
};

class BoxCollider2D : public Collider2D {
public:
    Vec2 size{1};
    static void describe(Describe<BoxCollider2D>& d) {
        describeCommon(d);
        d.field("size", &BoxCollider2D::size);
    }
    std::string loadProblem() const override;
};

// A body of the 2D world: one that is not kinematic falls and stops at the solid boxes (the first such body
// in the order of the objects' ids; it never turns). Its position is written back after each step.
class Rigidbody2D : public Component {
public:
    float mass = 1;
    float gravityScale = 1;
    bool isKinematic = false;

    static void describe(Describe<Rigidbody2D>& d) {
        d.field("mass", &Rigidbody2D::mass)
            .field("gravityScale", &Rigidbody2D::gravityScale)
            .field("isKinematic", &Rigidbody2D::isKinematic);
    }

    Vec2 velocity() const { return velocity_; }
    void setVelocity(Vec2 v) { velocity_ = v; }

private:
    friend class Physics2D;
    Vec2 velocity_{0};
};

// The 2D world: the circle-overlap query and collision-begin events (onCollisionEnter2D to the behaviours
// of both objects, once when the body and a solid box begin to touch).
class Physics2D : public EngineModule {
public:
    // The body and a box touch when they are at most this far apart.
    static constexpr float kTouchDistance = 0.02f;

    explicit Physics2D(Engine& engine);
    ~Physics2D() override;

    void setGravity(Vec2 g) { gravity_ = g; }

    // The first collider (in the order of the objects' ids) on one of `layers` that lies within `radius` of
    // `point`, or null.
    Collider2D* overlapCircle(Vec2 point, float radius, LayerMask layers);
    // Brings the world up to date with the scene now (queries and steps do this themselves).
    void sync();
    // Objects in the world (one per object with a 2D collider or Rigidbody2D, once synced: at load, then by
    // each query and step).
    std::size_t bodyCount() const { return objects_.size(); }

    void onComponentAdded(Component& c) override;
    void onComponentRemoved(Component& c) override;
    void fixedStep(float dt) override;
    void onSceneCleared() override;
    // Builds the world of the loaded scene, so that its first step costs what a later one does.
    void onSceneLoaded() override { sync(); }

private:
    struct Entry;
    void rebuild(SceneObject& object);
    void place(Entry& entry, SceneObject& object);
    Entry* theBody();

    Engine& engine_;
    Vec2 gravity_{0, -9.81f};
    std::map<std::uint64_t, std::unique_ptr<Entry>> objects_;
    DirtyObjects dirty_;
    std::uint64_t syncedVersion_ = 0;     // SceneObject::latestTransformVersion() when the world last followed
    std::vector<std::uint64_t> touching_; // keys of the boxes the body touched in the last step, sorted
};

} // namespace tw
