#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/EngineModule.h"
#include "platform/core/Math.h"
#include "platform/physics/BodyMotion.h"
#include "platform/physics/ContactEvents.h"
#include "platform/physics/PlaneSweep.h"

namespace tw {

class Engine;
class SceneObject;
class Rigidbody;
class Collider;
struct PhysicsObject;
struct PhysicsVolume;

// The 3D physics world, for boxes on the plane: one moving body (the object with a Rigidbody: its solid box
// collider) among boxes turned about y at most. It keeps one physics object per scene object that carries
// colliders or a Rigidbody, placed where the object is. Before every step it follows what the behaviours
// did to the objects (moves, copies, destroys, shows, hides); then it moves the body, writes it back and
// delivers the contacts and trigger overlaps.
class PhysicsWorld : public EngineModule {
public:
    // Two volumes touch when they are at most this far apart.
    static constexpr float kTouchDistance = 0.02f;
    // A volume moving further than this in one step was placed, not moved: it pushes nothing.
    static constexpr float kMaxMovePerStep = 2.0f;

    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;

    Vec3 gravity() const { return gravity_; }
    void setGravity(Vec3 g) { gravity_ = g; }

    // Number of volumes now in the world (the body and the volumes of active objects).
    std::size_t volumeCount() const;
    // Brings the world up to date with the scene now (the step does this itself).
    void sync();
    // Where the world has a collider now, seen from above: its heights and the bounds of its outline.
    std::optional<Footprint> footprint(const Collider& c) const;

    void onComponentAdded(Component& c) override;
    void onComponentRemoved(Component& c) override;
    void fixedStep(float dt) override;
    void onSceneCleared() override;
    void onSceneLoaded() override;

    // Used by Rigidbody.
    void setBodyVelocity(Rigidbody& rb, Vec3 v) const;

private:
    void rebuild(SceneObject& object);
    void drop(std::uint64_t key);
    void enter(PhysicsObject& entry, SceneObject& object);
    void leave(PhysicsObject& entry);
    void place(PhysicsObject& entry, SceneObject& object, bool placed);
    void chooseBody();
    // Room for every volume built, so that showing them all takes no allocation in a step.
    void reserveForVolumes();
    // Some object below `object` has volumes of its own.
    bool carriesVolumes(const SceneObject& object) const;
    void moveTheBody(float dt);
    void collectTouches();

    Engine& engine_;
    Vec3 gravity_{0, -9.81f, 0};
    std::map<std::uint64_t, std::unique_ptr<PhysicsObject>> objects_; // by objectKey: a stable order
    std::vector<PhysicsObject*> walk_;                                // the same, flat, for the walk of each sync
    bool walkStale_ = true;                                           // objects_ changed since walk_ was made
    std::size_t volumeTotal_ = 0;                                     // of every object, in the world or not
    PhysicsObject* body_ = nullptr;                                   // the one moving body in the world
    bool bodiesChanged_ = false;                                      // choose the body again
    PlaneSweep sweep_;
    std::vector<PhysicsVolume*> byId_;  // by sweep id
    std::vector<PhysicsVolume*> moved_; // since the last step
    DirtyObjects dirty_;
    ContactEvents events_;
    std::vector<PlaneSweep::Id> found_; // kept for their room
    std::vector<PhysicsVolume*> near_;
    std::vector<SolidPath> paths_;
    std::vector<Touch> touches_;
    std::uint64_t syncedVersion_ = 0;  // SceneObject::latestTransformVersion() when the world last followed
    std::uint64_t shownAt_ = 0;        // SceneObject::activationVersion() when the world last followed
    bool bodyCarriesVolumes_ = false;  // an object with volumes lies below the body
    std::uint64_t carryCheckedAt_ = 0; // the hierarchy version bodyCarriesVolumes_ was found at
};

} // namespace tw
