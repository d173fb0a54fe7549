#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/EngineModule.h"
#include "platform/core/Math.h"
#include "platform/data/Describe.h"
#include "platform/physics/DirtyObjects.h"
#include "platform/physics/LayerMask.h"

class b2Body;

namespace tw {

class Engine;
struct Box2DScene;
struct Body2D;

// A flat volume in the x-y plane. Without a Rigidbody2D on its object it is static and follows the object.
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
};

class BoxCollider2D : public Collider2D {
public:
    Vec2 size{1};
    static void describe(Describe<BoxCollider2D>& d) {
        describeCommon(d);
        d.field("size", &BoxCollider2D::size);
    }
};

// A body of the 2D world; its position and turn about z are written back to the object after each step.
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

    Vec2 velocity() const;
    void setVelocity(Vec2 v);

private:
    friend class Physics2D;
    Vec2 velocity_{0};
    Body2D* body_ = nullptr;
};

// The 2D world (Box2D): the circle-overlap query and collision-begin events (onCollisionEnter2D to the
// behaviours of both objects, once when two solid volumes begin to touch).
class Physics2D : public EngineModule {
public:
    explicit Physics2D(Engine& engine);
    ~Physics2D() override;

    void setGravity(Vec2 g);

    // The first collider on one of `layers` that lies within `radius` of `point`, or null.
    Collider2D* overlapCircle(Vec2 point, float radius, LayerMask layers);
    // Brings the world up to date with the scene now (queries and steps do this themselves).
    void sync();
    // Bodies in the Box2D world (one per object with a 2D collider or Rigidbody2D, once synced).
    std::size_t bodyCount() const;

    void onComponentAdded(Component& c) override;
    void onComponentRemoved(Component& c) override;
    void fixedStep(float dt) override;
    void onSceneCleared() override;

private:
    struct Entry;
    void rebuild(SceneObject& object);
    b2Body* makeBody(SceneObject& object, Rigidbody2D* rb);
    void setMass(b2Body& body, SceneObject& object, const Rigidbody2D& rb);
    void drop(std::uint64_t key);
    void place(Entry& entry, SceneObject& object);
    void writeBack();

    Engine& engine_;
    Vec2 gravity_{0, -9.81f};
    std::unique_ptr<Box2DScene> box2d_;
    std::map<std::uint64_t, std::unique_ptr<Entry>> objects_;
    DirtyObjects dirty_;
    std::uint64_t syncedVersion_ = 0; // SceneObject::latestTransformVersion() when the world last followed
    std::size_t bodies_ = 0;          // entries with a Rigidbody2D
    bool touched_ = true;             // the Box2D world changed since its last step
    float steppedDt_ = 0;             // of its last step
};

} // namespace tw
