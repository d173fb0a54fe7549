#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/data/Describe.h"

namespace tw {

// Which of x, y, z are locked; written in the scene file as the letters, e.g. "xyz" or "z".
struct AxisSet {
    bool x = false, y = false, z = false;
    bool operator==(const AxisSet&) const = default;
};

template <>
struct FieldCodec<AxisSet> {
    static constexpr const char* kind = "axes (letters of \"xyz\")";
    static void load(AxisSet& v, const Json& j, LoadContext&);
    static std::string print(const AxisSet& v);
    static void copy(AxisSet& d, const AxisSet& s, const RefRemap&) { d = s; }
};

struct BodyState; // the physics world's side of a body

// A body moved by the 3D physics world. Its shape is made of the colliders on the same object; it never
// sleeps. The world writes its position and rotation back to the object after each step.
class Rigidbody : public Component {
public:
    float mass = 1;
    bool useGravity = true;
    AxisSet freezePosition;
    AxisSet freezeRotation;

    static void describe(Describe<Rigidbody>& d) {
        d.field("mass", &Rigidbody::mass)
            .field("useGravity", &Rigidbody::useGravity)
            .field("freezePosition", &Rigidbody::freezePosition)
            .field("freezeRotation", &Rigidbody::freezeRotation);
    }

    Vec3 velocity() const;
    void setVelocity(Vec3 v);

private:
    friend class PhysicsWorld;
    Vec3 velocity_{0}; // kept equal to the body's while it is in the world
    BodyState* state_ = nullptr;
};

// What a collider's volume is, in the object's own units (the object's scale is applied by the world).
struct ShapeSpec {
    enum class Kind { Box, Sphere, Capsule } kind = Kind::Box;
    Vec3 size{1};     // box
    float radius = 0; // sphere, capsule
    float height = 0; // capsule, end to end, along y
};

// A 3D volume. Without a Rigidbody on its object it is static and follows the object's transform; a
// trigger reports entries instead of pushing.
class Collider : public Component {
public:
    Vec3 center{0};
    bool isTrigger = false;
    float friction = 0.5f; // of a touching pair, the product of both counts

    template <class T>
    static void describeCommon(Describe<T>& d) {
        d.field("center", &Collider::center)
            .field("isTrigger", &Collider::isTrigger)
            .field("friction", &Collider::friction);
    }
    virtual ShapeSpec shape() const = 0;
};

class BoxCollider : public Collider {
public:
    Vec3 size{1};
    static void describe(Describe<BoxCollider>& d) {
        describeCommon(d);
        d.field("size", &BoxCollider::size);
    }
    ShapeSpec shape() const override { return {ShapeSpec::Kind::Box, size, 0, 0}; }
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    static void describe(Describe<SphereCollider>& d) {
        describeCommon(d);
        d.field("radius", &SphereCollider::radius);
    }
    ShapeSpec shape() const override { return {ShapeSpec::Kind::Sphere, Vec3(0), radius, 0}; }
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2;
    static void describe(Describe<CapsuleCollider>& d) {
        describeCommon(d);
        d.field("radius", &CapsuleCollider::radius).field("height", &CapsuleCollider::height);
    }
    ShapeSpec shape() const override { return {ShapeSpec::Kind::Capsule, Vec3(0), radius, height}; }
};

} // namespace tw
