#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Describe.h"
#include "platform/core/Math.h"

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

// The one body moved by the 3D physics world. Its shape is its object's solid box collider; it keeps to the
// plane and never turns (freezePosition "z", freezeRotation "xyz"), so a scene that asks otherwise is
// refused at load. The world writes its position back to the object after each step.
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

    Vec3 velocity() const { return velocity_; }
    // Frozen axes keep a speed of 0.
    void setVelocity(Vec3 v);
    std::string loadProblem() const override;

private:
    friend class PhysicsWorld;
    Vec3 velocity_{0};
};

// What a collider's volume is, in the object's own units (the object's scale is applied by the world).
struct ShapeSpec {
    enum class Kind { Box, Sphere, Capsule } kind = Kind::Box;
    Vec3 size{1};     // box
    float radius = 0; // sphere, capsule
    float height = 0; // capsule, end to end, along y
};

// A 3D volume. Without a Rigidbody on its object it is static and follows the object's transform; a
// trigger reports overlaps instead of pushing. The world handles boxes turned about y at most: spheres,
// capsules and boxes turned about x or z are refused at load.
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
    std::string loadProblem() const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    static void describe(Describe<SphereCollider>& d) {
        describeCommon(d);
        d.field("radius", &SphereCollider::radius);
    }
    ShapeSpec shape() const override { return {ShapeSpec::Kind::Sphere, Vec3(0), radius, 0}; }
    std::string loadProblem() const override;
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
    std::string loadProblem() const override;
};

} // namespace tw
