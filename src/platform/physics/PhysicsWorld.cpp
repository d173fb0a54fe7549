#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/physics/BulletScene.h"
#include "platform/physics/Colliders.h"

namespace tw {

struct BodyState {
    PhysicsWorld* world = nullptr;
    btRigidBody* body = nullptr;
    AxisSet frozen; // position axes
};

namespace {

// A kinematic volume jumping further than this in one step was placed, not moved: it gives no push.
constexpr float kMaxMovePerStep = 2.0f;

btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Quat fromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
btVector3 freeAxes(AxisSet frozen) { return {frozen.x ? 0.f : 1.f, frozen.y ? 0.f : 1.f, frozen.z ? 0.f : 1.f}; }

// A collider's shape at the object's scale.
std::unique_ptr<btCollisionShape> makeShape(const ShapeSpec& s, Vec3 scale) {
    const Vec3 k = glm::abs(scale);
    switch (s.kind) {
    case ShapeSpec::Kind::Box: return std::make_unique<btBoxShape>(toBt(glm::abs(s.size) * k * 0.5f));
    case ShapeSpec::Kind::Sphere:
        return std::make_unique<btSphereShape>(std::abs(s.radius) * std::max({k.x, k.y, k.z}));
    case ShapeSpec::Kind::Capsule: {
        const float r = std::abs(s.radius) * std::max(k.x, k.z);
        return std::make_unique<btCapsuleShape>(r, std::max(0.0f, std::abs(s.height) * k.y - 2 * r));
    }
    }
    return nullptr;
}

} // namespace

// One Bullet object: the body of an object with a Rigidbody, or a kinematic volume of one collider.
struct Volume {
    SceneObject* object = nullptr; // valid while the volume exists: volumes go before their objects
    Collider* collider = nullptr;  // kinematic volumes only
    bool trigger = false;
    std::vector<std::unique_ptr<btCollisionShape>> shapes; // the last one is the body's shape
    std::unique_ptr<btRigidBody> body;
};

struct PhysicsObject {
    std::uint64_t key = 0;
    ObjectRef object;
    Rigidbody* rigidbody = nullptr;
    BodyState state;
    std::vector<std::unique_ptr<Volume>> volumes; // the body first, when there is one
    bool inWorld = false;
    std::uint64_t version = 0;
    Vec3 scale{1};
};

Vec3 Rigidbody::velocity() const { return state_ ? state_->world->bodyVelocity(*state_) : velocity_; }

void Rigidbody::setVelocity(Vec3 v) {
    velocity_ = v;
    if (state_) state_->world->setBodyVelocity(*state_, v);
}

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), bullet_(std::make_unique<BulletScene>()) {
    setGravity(gravity_);
}

PhysicsWorld::~PhysicsWorld() {
    bullet_->broadphase->discard(); // the volumes leave without sorting their edges out of the sweep
    while (!objects_.empty()) drop(objects_.begin()->first);
}

void PhysicsWorld::setGravity(Vec3 g) {
    gravity_ = g;
    bullet_->world.setGravity(toBt(g));
}

std::size_t PhysicsWorld::volumeCount() const {
    return static_cast<std::size_t>(bullet_->world.getNumCollisionObjects());
}

Vec3 PhysicsWorld::bodyVelocity(const BodyState& state) const { return fromBt(state.body->getLinearVelocity()); }

void PhysicsWorld::setBodyVelocity(BodyState& state, Vec3 v) {
    state.body->setLinearVelocity(toBt(v) * freeAxes(state.frozen));
}

void PhysicsWorld::onComponentAdded(Component& c) { dirty_.componentAdded<Collider, Rigidbody>(c); }

void PhysicsWorld::onComponentRemoved(Component& c) {
    // Components leave only with their object, which is deleted right after: forget it now.
    const std::uint64_t key = objectKey(c.object());
    dirty_.forget(key);
    drop(key);
}

void PhysicsWorld::onSceneCleared() {
    // A world that was used is made afresh below: its volumes leave without sorting their edges out.
    if (used_) bullet_->broadphase->discard();
    while (!objects_.empty()) drop(objects_.begin()->first);
    dirty_.clear();
    events_.clear();
    // A fresh world, so a reloaded scene runs exactly as the first time (one never used is fresh still).
    if (used_) bullet_ = std::make_unique<BulletScene>();
    used_ = false;
    setGravity(gravity_);
}

void PhysicsWorld::drop(std::uint64_t key) {
    auto it = objects_.find(key);
    if (it == objects_.end()) return;
    PhysicsObject& entry = *it->second;
    if (entry.rigidbody) {
        entry.rigidbody->velocity_ = fromBt(entry.state.body->getLinearVelocity());
        entry.rigidbody->state_ = nullptr;
    }
    leave(entry);
    if (entry.rigidbody) std::erase(bodies_, &entry);
    objects_.erase(it);
}

// The body of an object with a Rigidbody: one shape of its solid colliders (none, one, or a compound).
std::unique_ptr<Volume> PhysicsWorld::makeBody(SceneObject& object, Rigidbody& rb,
                                               const std::vector<Collider*>& colliders, Vec3 scale) {
    auto v = std::make_unique<Volume>();
    v->object = &object;
    std::vector<Collider*> solid;
    for (Collider* c : colliders)
        if (!c->isTrigger) solid.push_back(c);
    if (solid.empty()) {
        v->shapes.push_back(std::make_unique<btEmptyShape>());
    } else if (solid.size() == 1 && solid[0]->center == Vec3(0)) {
        v->shapes.push_back(makeShape(solid[0]->shape(), scale));
    } else {
        auto compound = std::make_unique<btCompoundShape>();
        for (Collider* c : solid) {
            v->shapes.push_back(makeShape(c->shape(), scale));
            compound->addChildShape(btTransform(btQuaternion::getIdentity(), toBt(c->center * scale)),
                                    v->shapes.back().get());
        }
        v->shapes.push_back(std::move(compound));
    }
    const float mass = usableMass(engine_, object, "Rigidbody", rb.mass);
    btCollisionShape* shape = v->shapes.back().get();
    btVector3 inertia(0, 0, 0);
    if (!solid.empty()) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    // A body has one friction: its smoothest collider's.
    if (!solid.empty()) info.m_friction = solid[0]->friction;
    for (Collider* c : solid) info.m_friction = std::min(info.m_friction, c->friction);
    v->body = std::make_unique<btRigidBody>(info);
    v->body->setLinearFactor(freeAxes(rb.freezePosition));
    v->body->setAngularFactor(freeAxes(rb.freezeRotation));
    if (!rb.useGravity) v->body->setFlags(v->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    v->body->setActivationState(DISABLE_DEACTIVATION);
    return v;
}

// The kinematic volume of one collider (a trigger, or any collider of an object without a Rigidbody).
std::unique_ptr<Volume> PhysicsWorld::makeVolume(SceneObject& object, Collider& c, Vec3 scale) {
    auto v = std::make_unique<Volume>();
    v->object = &object;
    v->collider = &c;
    v->trigger = c.isTrigger;
    v->shapes.push_back(makeShape(c.shape(), scale));
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, v->shapes.back().get());
    info.m_friction = c.friction;
    v->body = std::make_unique<btRigidBody>(info);
    // Static and at rest (costing nothing per step) until its object first moves.
    if (c.isTrigger)
        v->body->setCollisionFlags(v->body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    v->body->setActivationState(ISLAND_SLEEPING);
    return v;
}

void PhysicsWorld::rebuild(SceneObject& object) {
    const std::uint64_t key = objectKey(object);
    drop(key);
    std::vector<Collider*> colliders;
    for (Collider* c : object.getComponents<Collider>())
        if (c->enabled()) colliders.push_back(c);
    Rigidbody* rb = object.getComponent<Rigidbody>();
    if (colliders.empty() && !rb) return;

    auto entry = std::make_unique<PhysicsObject>();
    entry->key = key;
    entry->object = object.ref();
    entry->scale = object.lossyScale();
    if (rb) {
        entry->volumes.push_back(makeBody(object, *rb, colliders, entry->scale));
        entry->rigidbody = rb;
        entry->state = {this, entry->volumes.back()->body.get(), rb->freezePosition};
        rb->state_ = &entry->state;
    }
    for (Collider* c : colliders)
        if (!rb || c->isTrigger) entry->volumes.push_back(makeVolume(object, *c, entry->scale));
    for (auto& v : entry->volumes) v->body->setUserPointer(v.get());

    PhysicsObject& e = *entry;
    objects_[key] = std::move(entry);
    if (rb) {
        // In key order, as the map: bodies are written back in the same order every run.
        bodies_.insert(std::upper_bound(bodies_.begin(), bodies_.end(), key,
                                        [](std::uint64_t k, const PhysicsObject* p) { return k < p->key; }),
                       &e);
        setBodyVelocity(e.state, rb->velocity_);
    }
    if (object.activeInHierarchy()) enter(e, object);
}

void PhysicsWorld::enter(PhysicsObject& entry, SceneObject& object) {
    used_ = true;
    bullet_->makeRoom(volumeCount() + entry.volumes.size());
    place(entry, object);
    // Kinematic volumes meet bodies only: two of them never make a pair.
    for (auto& v : entry.volumes) {
        const bool dynamic = !v->collider;
        bullet_->world.addRigidBody(
            v->body.get(), dynamic ? btBroadphaseProxy::DefaultFilter : btBroadphaseProxy::StaticFilter,
            dynamic ? btBroadphaseProxy::AllFilter : btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        if (v->collider && !v->trigger && v->body->isKinematicObject()) bullet_->world.addKinematicSolid(*v->body);
    }
    entry.inWorld = true;
}

void PhysicsWorld::leave(PhysicsObject& entry) {
    if (!entry.inWorld) return;
    for (auto& v : entry.volumes) {
        bullet_->world.leaving(*v->body);
        bullet_->world.removeRigidBody(v->body.get());
    }
    entry.inWorld = false;
}

void PhysicsWorld::place(PhysicsObject& entry, SceneObject& object) {
    const bool teleport = !entry.inWorld;
    const Vec3 pos = object.position();
    const Quat rot = object.rotation();
    const btMatrix3x3 basis(toBt(rot));
    for (auto& v : entry.volumes) {
        btTransform t(basis, toBt(pos));
        if (v->collider) t.setOrigin(toBt(pos + rot * (v->collider->center * entry.scale)));
        btRigidBody& body = *v->body;
        if (!teleport && v->collider && body.isStaticObject()) {
            // It moves: from now on a kinematic volume, whose velocity Bullet takes from its moves.
            body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                   btCollisionObject::CF_KINEMATIC_OBJECT);
            body.forceActivationState(DISABLE_DEACTIVATION);
            if (!v->trigger) bullet_->world.addKinematicSolid(body);
        }
        const bool jump = (body.getWorldTransform().getOrigin() - t.getOrigin()).length() > kMaxMovePerStep;
        body.setWorldTransform(t);
        bullet_->world.moved(body);
        // A body is put where its object was moved; a kinematic volume moves there during the step and
        // pushes what is in its way, unless it was just placed.
        if (teleport || jump || !v->collider) body.setInterpolationWorldTransform(t);
        if (teleport && v->collider) {
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
        }
    }
    entry.version = object.transformVersion();
}

void PhysicsWorld::sync() {
    // Nothing moved, was shown or hidden, and no physics component came since the last time.
    if (dirty_.empty() && SceneObject::latestTransformVersion() == syncedVersion_) return;
    // The volumes entering now go into the sweep together (a load, a landscape shown).
    bullet_->broadphase->beginBatch();
    // Which objects carry physics and which hold which children decide whether a volume hangs below a body.
    const bool carryChanged = !dirty_.empty() || SceneObject::hierarchyVersion() != carryCheckedAt_;
    dirty_.flush([&](SceneObject& o) { rebuild(o); }, [&](std::uint64_t key) { drop(key); });

    std::vector<SceneObject*> rescaled;
    for (auto& [key, entry] : objects_) {
        SceneObject* o = entry->object.get();
        if (!o) continue;
        const bool active = o->activeInHierarchy();
        if (!active) {
            leave(*entry);
            continue;
        }
        if (entry->inWorld && entry->version == o->transformVersion()) continue;
        if (o->lossyScale() != entry->scale) {
            rescaled.push_back(o);
            continue;
        }
        if (entry->inWorld) place(*entry, *o);
        else enter(*entry, *o);
    }
    for (SceneObject* o : rescaled) rebuild(*o);
    bullet_->broadphase->endBatch();
    if (carryChanged || !rescaled.empty()) {
        bodiesCarryVolumes_ = false;
        for (const PhysicsObject* b : bodies_)
            if (const SceneObject* o = b->object.get(); o && carriesVolumes(*o)) bodiesCarryVolumes_ = true;
        carryCheckedAt_ = SceneObject::hierarchyVersion();
    }
    syncedVersion_ = SceneObject::latestTransformVersion();
}

bool PhysicsWorld::carriesVolumes(const SceneObject& object) const {
    for (const SceneObject* child : object.children())
        if (objects_.contains(objectKey(*child)) || carriesVolumes(*child)) return true;
    return false;
}

void PhysicsWorld::fixedStep(float dt) {
    used_ = true;
    sync();
    bullet_->world.stepSimulation(dt, 0);
    writeBack();
    collectTouches(touches_);
    events_.deliver(engine_, touches_);
}

void PhysicsWorld::writeBack() {
    // Moving the bodies' objects moves nothing else the world follows when no volume hangs below one: then
    // the world is as up to date after these moves as it was before them.
    const bool synced = !bodiesCarryVolumes_ && SceneObject::latestTransformVersion() == syncedVersion_;
    for (PhysicsObject* entry : bodies_) {
        if (!entry->inWorld) continue;
        SceneObject* o = entry->object.get();
        if (!o) continue;
        const btTransform& t = entry->state.body->getWorldTransform();
        o->setPosition(fromBt(t.getOrigin()));
        o->setRotation(fromBt(t.getRotation()));
        entry->version = o->transformVersion();
        entry->rigidbody->velocity_ = fromBt(entry->state.body->getLinearVelocity());
    }
    if (synced) syncedVersion_ = SceneObject::latestTransformVersion();
}

void PhysicsWorld::collectTouches(std::vector<Touch>& touches) {
    touches.clear();
    btCollisionDispatcher& d = bullet_->dispatcher;
    const int n = d.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
        const btManifoldPoint* closest = nullptr;
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& p = m->getContactPoint(j);
            if (p.getDistance() <= kTouchDistance && (!closest || p.getDistance() < closest->getDistance()))
                closest = &p;
        }
        if (!closest) continue;
        const auto* a = static_cast<const Volume*>(m->getBody0()->getUserPointer());
        const auto* b = static_cast<const Volume*>(m->getBody1()->getUserPointer());
        if (!a || !b) continue;
        touches.push_back({a->object, b->object, a->trigger || b->trigger,
                           (fromBt(closest->getPositionWorldOnA()) + fromBt(closest->getPositionWorldOnB())) * 0.5f,
                           fromBt(closest->m_normalWorldOnB)});
    }
}

} // namespace tw
