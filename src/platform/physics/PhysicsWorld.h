#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/EngineModule.h"
#include "platform/core/Math.h"
#include "platform/physics/ContactEvents.h"

namespace tw {

class Engine;
class SceneObject;
class Rigidbody;
class Collider;
struct BulletScene;
struct Volume;
struct BodyState;
struct PhysicsObject;

// The 3D physics world (Bullet). It keeps one physics object per scene object that carries colliders or a
// Rigidbody: a body made of the object's solid colliders, and one kinematic volume for each other collider
// (static colliders and triggers), placed where the object is. Before every step it follows what the
// behaviours did to the objects (moves, copies, destroys, shows, hides); after it, it writes the bodies back
// and delivers the contacts.
class PhysicsWorld : public EngineModule {
public:
    // Two volumes touch when their closest points are at most this far apart.
    static constexpr float kTouchDistance = 0.02f;

    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;

    Vec3 gravity() const { return gravity_; }
    void setGravity(Vec3 g);

    // Number of volumes now in the world (bodies and kinematic volumes of active objects).
    std::size_t volumeCount() const;
    // Brings the world up to date with the scene now (the step does this itself).
    void sync();

    void onComponentAdded(Component& c) override;
    void onComponentRemoved(Component& c) override;
    void fixedStep(float dt) override;
    void onSceneCleared() override;

    // Used by Rigidbody.
    Vec3 bodyVelocity(const BodyState& state) const;
    void setBodyVelocity(BodyState& state, Vec3 v);

private:
    void rebuild(SceneObject& object);
    std::unique_ptr<Volume> makeBody(SceneObject& object, Rigidbody& rb, const std::vector<Collider*>& colliders,
                                     Vec3 scale);
    std::unique_ptr<Volume> makeVolume(SceneObject& object, Collider& c, Vec3 scale);
    void drop(std::uint64_t key);
    void enter(PhysicsObject& entry, SceneObject& object);
    void place(PhysicsObject& entry, SceneObject& object);
    void leave(PhysicsObject& entry);
    // Some object below `object` has volumes of its own.
    bool carriesVolumes(const SceneObject& object) const;
    void writeBack();
    void collectTouches(std::vector<Touch>& touches);

    Engine& engine_;
    Vec3 gravity_{0, -9.81f, 0};
    std::unique_ptr<BulletScene> bullet_;
    bool used_ = false; // a volume entered or a step ran since the world was made
    std::map<std::uint64_t, std::unique_ptr<PhysicsObject>> objects_; // by objectKey: a stable order
    std::vector<PhysicsObject*> bodies_;                              // those with a Rigidbody, same order
    DirtyObjects dirty_;
    ContactEvents events_;
    std::vector<Touch> touches_;       // of the last step, kept for its room
    std::uint64_t syncedVersion_ = 0;  // SceneObject::latestTransformVersion() when the world last followed
    bool bodiesCarryVolumes_ = false;  // an object with volumes lies below one with a Rigidbody
    std::uint64_t carryCheckedAt_ = 0; // the hierarchy version bodiesCarryVolumes_ was found at
};

} // namespace tw
