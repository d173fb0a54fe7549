#include "platform/physics/PhysicsWorld.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/physics/Colliders.h"

namespace tw {

struct PhysicsVolume {
    PhysicsObject* owner = nullptr;
    Collider* collider = nullptr;
    std::size_t index = 0; // among its object's volumes: the order of ties
    bool trigger = false;
    Vec3 offset{0}, half{0}; // its middle from the object's, and its half sizes, at the object's scale
    Footprint now, before;   // where it is, and where it was at the last step
    // A trigger's footprint is worked out when a body comes near (triggers are most of what moves): until
    // then only its x range in `now` is kept, and its middle and turn to work the rest out from.
    bool stale = false;
    Vec3 middle{0};
    Quat turn = identityRotation();
    bool placed = true;  // put somewhere since the last step rather than moved: it pushes nothing
    bool marked = false; // in moved_
    PlaneSweep::Id id = 0;
};

struct PhysicsObject {
    std::uint64_t key = 0;
    ObjectRef object;
    Rigidbody* rigidbody = nullptr;
    BoxCollider* bodyBox = nullptr; // the body's shape
    std::vector<std::unique_ptr<PhysicsVolume>> volumes;
    bool inWorld = false;
    bool saidTilted = false; // the log said once that it is turned about x or z
    std::uint64_t version = 0;
    Vec3 scale{1};
};

namespace {

Vec3 halfSize(const BoxCollider& box, Vec3 scale) { return glm::abs(box.size) * glm::abs(scale) * 0.5f; }

const Footprint& footprintNow(PhysicsVolume& v) {
    if (v.stale) {
        v.now = footprintOf(v.middle, v.half, v.turn);
        v.stale = false;
    }
    return v.now;
}

} // namespace

void Rigidbody::setVelocity(Vec3 v) {
    velocity_ = {freezePosition.x ? 0.f : v.x, freezePosition.y ? 0.f : v.y, freezePosition.z ? 0.f : v.z};
}

std::string Rigidbody::loadProblem() const {
    if (!(freezeRotation.x && freezeRotation.y && freezeRotation.z))
        return "a body here never turns: freezeRotation must be \"xyz\"";
    if (!freezePosition.z) return "a body here keeps to its plane: freezePosition must hold z";
    if (object().rotation() != identityRotation()) return "a body here is not turned: its object must not be";
    if (!object().activeInHierarchy()) return {};
    // One body moves: a second shown at load is refused; one shown later stands still (chooseBody).
    const SceneObject* first = nullptr;
    bool seenSelf = false;
    object().scene().forEachActive([&](const SceneObject& o) {
        if (first || seenSelf) return;
        if (&o == &object()) seenSelf = true;
        else if (o.getComponent<Rigidbody>()) first = &o;
    });
    if (first) return "a second moving body (" + first->path() + " moves already; the physics here moves one)";
    return {};
}

std::string BoxCollider::loadProblem() const {
    if (!turnsAboutYOnly(object().rotation())) return "a box turned about x or z (boxes turn about y only here)";
    return {};
}

std::string SphereCollider::loadProblem() const { return "a sphere (the physics here takes boxes only)"; }
std::string CapsuleCollider::loadProblem() const { return "a capsule (the physics here takes boxes only)"; }

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine) {}

PhysicsWorld::~PhysicsWorld() {
    while (!objects_.empty()) drop(objects_.begin()->first);
}

std::size_t PhysicsWorld::volumeCount() const { return sweep_.size() + (body_ && body_->bodyBox ? 1 : 0); }

void PhysicsWorld::setBodyVelocity(Rigidbody& rb, Vec3 v) const { rb.setVelocity(v); }

void PhysicsWorld::onComponentAdded(Component& c) { dirty_.componentAdded<Collider, Rigidbody>(c); }

void PhysicsWorld::onComponentRemoved(Component& c) {
    // Components leave only with their object, which is deleted right after: forget it now.
    const std::uint64_t key = objectKey(c.object());
    dirty_.forget(key);
    drop(key);
}

void PhysicsWorld::onSceneCleared() {
    while (!objects_.empty()) drop(objects_.begin()->first);
    dirty_.clear();
    events_.clear();
    sweep_.clear();
    byId_.clear();
    moved_.clear();
}

void PhysicsWorld::onSceneLoaded() {
    // Every volume is built and sorted here, so the first step costs what a later one does.
    sync();
    sweep_.sort();
}

void PhysicsWorld::drop(std::uint64_t key) {
    auto it = objects_.find(key);
    if (it == objects_.end()) return;
    leave(*it->second);
    if (it->second->rigidbody) bodiesChanged_ = true;
    volumeTotal_ -= it->second->volumes.size();
    objects_.erase(it);
    walkStale_ = true;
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
    entry->rigidbody = rb;
    for (Collider* c : colliders) {
        auto* box = dynamic_cast<BoxCollider*>(c);
        if (!box) {
            engine_.log().write("physics: " + object.path() + " " + c->typeName() + ": not a box, left out");
            continue;
        }
        if (rb && !c->isTrigger) {
            if (!entry->bodyBox) entry->bodyBox = box;
            else engine_.log().write("physics: " + object.path() + ": a body of one box; a further box left out");
            continue;
        }
        auto v = std::make_unique<PhysicsVolume>();
        v->owner = entry.get();
        v->collider = c;
        v->index = entry->volumes.size();
        v->trigger = c->isTrigger;
        v->offset = box->center * entry->scale;
        v->half = halfSize(*box, entry->scale);
        entry->volumes.push_back(std::move(v));
    }
    if (rb) {
        bodiesChanged_ = true;
        rb->setVelocity(rb->velocity_);
    }
    PhysicsObject& e = *entry;
    volumeTotal_ += e.volumes.size();
    objects_[key] = std::move(entry);
    walkStale_ = true;
    if (object.activeInHierarchy()) enter(e, object);
}

void PhysicsWorld::enter(PhysicsObject& entry, SceneObject& object) {
    place(entry, object, true);
    for (auto& v : entry.volumes) {
        v->before = v->now;
        v->id = sweep_.add(v->now.minX, v->now.maxX);
        if (byId_.size() <= v->id) byId_.resize(v->id + 1, nullptr);
        byId_[v->id] = v.get();
    }
    if (entry.rigidbody) bodiesChanged_ = true;
    entry.inWorld = true;
}

void PhysicsWorld::leave(PhysicsObject& entry) {
    if (!entry.inWorld) return;
    for (auto& v : entry.volumes) {
        sweep_.remove(v->id);
        byId_[v->id] = nullptr;
        if (v->marked) std::erase(moved_, v.get());
    }
    if (body_ == &entry) body_ = nullptr;
    if (entry.rigidbody) bodiesChanged_ = true;
    entry.inWorld = false;
}

void PhysicsWorld::place(PhysicsObject& entry, SceneObject& object, bool placed) {
    const Vec3 pos = object.position();
    const Quat rot = object.rotation();
    const bool unturned = rot == identityRotation();
    if (!unturned && !entry.saidTilted && !turnsAboutYOnly(rot) && !entry.volumes.empty()) {
        engine_.log().write("physics: " + object.path() + ": turned about x or z; taken as its turn about y");
        entry.saidTilted = true;
    }
    for (auto& v : entry.volumes) {
        // Unturned (most volumes), the turn of the offset would give the offset itself.
        const Vec3 middle = pos + (unturned ? v->offset : rot * v->offset);
        if (v->trigger && rot.y == 0) {
            // The x range footprintOf gives a box not turned about y.
            v->now.minX = middle.x - v->half.x;
            v->now.maxX = middle.x + v->half.x;
            v->middle = middle;
            v->turn = rot;
            v->stale = true;
        } else {
            v->now = footprintOf(middle, v->half, rot);
            v->stale = false;
        }
        if (!entry.inWorld) continue;
        if (placed) v->placed = true;
        // A jump of more than kMaxMovePerStep since the last step is a placement (pushes nothing: only solid
        // volumes push).
        if (!v->trigger && !v->placed) {
            const float dx = (v->now.minX + v->now.maxX) * 0.5f - (v->before.minX + v->before.maxX) * 0.5f;
            const float dy = v->now.minY - v->before.minY;
            const float dz = (v->now.minZ + v->now.maxZ) * 0.5f - (v->before.minZ + v->before.maxZ) * 0.5f;
            if (dx * dx + dy * dy + dz * dz > kMaxMovePerStep * kMaxMovePerStep) v->placed = true;
        }
        sweep_.move(v->id, std::min(v->now.minX, v->before.minX), std::max(v->now.maxX, v->before.maxX));
        if (!v->marked) {
            v->marked = true;
            moved_.push_back(v.get());
        }
    }
    entry.version = object.transformVersion();
}

void PhysicsWorld::sync() {
    // Nothing moved, was shown or hidden, and no physics component came since the last time.
    if (dirty_.empty() && SceneObject::latestTransformVersion() == syncedVersion_) return;
    // Which objects carry physics and which hold which children decide whether a volume hangs below the body.
    const bool carryChanged = !dirty_.empty() || SceneObject::hierarchyVersion() != carryCheckedAt_;
    if (!dirty_.empty()) {
        dirty_.flush([&](SceneObject& o) { rebuild(o); }, [&](std::uint64_t key) { drop(key); });
        reserveForVolumes();
    }
    if (walkStale_) {
        walk_.clear();
        for (auto& [key, entry] : objects_) walk_.push_back(entry.get());
        walkStale_ = false;
    }
    // An object out of the world can only come in when something was shown.
    const bool shown = SceneObject::activationVersion() != shownAt_;
    shownAt_ = SceneObject::activationVersion();
    std::vector<SceneObject*> rescaled;
    for (PhysicsObject* entry : walk_) {
        if (!entry->inWorld && !shown) continue;
        SceneObject* o = entry->object.get();
        if (!o) continue;
        if (!o->activeInHierarchy()) {
            leave(*entry);
            continue;
        }
        if (entry->inWorld && entry->version == o->transformVersion()) continue;
        if (o->lossyScale() != entry->scale) {
            rescaled.push_back(o);
            continue;
        }
        if (entry->inWorld) place(*entry, *o, false);
        else enter(*entry, *o);
    }
    for (SceneObject* o : rescaled) rebuild(*o);
    if (bodiesChanged_) chooseBody();
    if (carryChanged || !rescaled.empty()) {
        const SceneObject* b = body_ ? body_->object.get() : nullptr;
        bodyCarriesVolumes_ = b && carriesVolumes(*b);
        carryCheckedAt_ = SceneObject::hierarchyVersion();
    }
    syncedVersion_ = SceneObject::latestTransformVersion();
}

void PhysicsWorld::reserveForVolumes() {
    const std::size_t n = volumeTotal_ + 1;
    sweep_.reserve(n);
    if (byId_.size() < n) byId_.resize(n, nullptr);
    moved_.reserve(n);
    found_.reserve(n);
    near_.reserve(n);
    paths_.reserve(n);
    touches_.reserve(n);
    walk_.reserve(objects_.size());
}

bool PhysicsWorld::carriesVolumes(const SceneObject& object) const {
    for (const SceneObject* child : object.children())
        if (objects_.contains(objectKey(*child)) || carriesVolumes(*child)) return true;
    return false;
}

std::optional<Footprint> PhysicsWorld::footprint(const Collider& c) const {
    auto it = objects_.find(objectKey(c.object()));
    if (it == objects_.end() || !it->second->inWorld) return std::nullopt;
    for (const auto& v : it->second->volumes)
        if (v->collider == &c) return v->stale ? footprintOf(v->middle, v->half, v->turn) : v->now;
    return std::nullopt;
}

void PhysicsWorld::chooseBody() {
    // The first body in the order of the objects' ids moves; a later one is left standing, and said so.
    bodiesChanged_ = false;
    PhysicsObject* chosen = nullptr;
    for (auto& [key, entry] : objects_) {
        if (!entry->rigidbody || !entry->inWorld) continue;
        if (!chosen) chosen = entry.get();
        else if (const SceneObject* o = entry->object.get())
            engine_.log().write("physics: " + o->path() + " Rigidbody: a second moving body; it stands still");
    }
    body_ = chosen;
    bodyCarriesVolumes_ = chosen && chosen->object.get() && carriesVolumes(*chosen->object.get());
}

void PhysicsWorld::fixedStep(float dt) {
    sync();
    if (bodiesChanged_) chooseBody();
    touches_.clear();
    if (body_) moveTheBody(dt);
    for (PhysicsVolume* v : moved_) {
        // A moved volume keeps the x range of its path in the broadphase (a little wider than it is: the
        // body's step looks closer at what that finds); one that was put somewhere gets its own back.
        if (v->placed) sweep_.move(v->id, v->now.minX, v->now.maxX);
        v->before = v->now;
        v->placed = false;
        v->marked = false;
    }
    moved_.clear();
    events_.deliver(engine_, touches_);
}

void PhysicsWorld::moveTheBody(float dt) {
    SceneObject* o = body_->object.get();
    if (!o) return;
    Rigidbody& rb = *body_->rigidbody;
    Vec3 v = rb.velocity_;
    if (rb.useGravity) v += gravity_ * dt;
    rb.setVelocity(v);
    v = rb.velocity_;
    const Vec3 pos = o->position();
    if (!body_->bodyBox) {
        o->setPosition(pos + v * dt);
        body_->version = o->transformVersion();
        return;
    }
    const Vec3 offset = body_->bodyBox->center * body_->scale;
    const Vec3 half = halfSize(*body_->bodyBox, body_->scale);
    const Vec3 center = pos + offset;
    const float z0 = center.z - half.z, z1 = center.z + half.z;
    BodyMotion b{{center.x, center.y}, {half.x, half.y}, {v.x, v.y}, !rb.freezePosition.x, !rb.freezePosition.y};

    // What the body may meet on its way: the volumes whose paths this step reach its own.
    const float reach = kTouchDistance + (v.x * dt < 0 ? -(v.x * dt) : v.x * dt);
    found_.clear();
    sweep_.query(center.x - half.x - reach, center.x + half.x + reach, found_);
    near_.clear();
    for (PlaneSweep::Id id : found_)
        if (PhysicsVolume* vol = byId_[id]; vol && vol->owner != body_) near_.push_back(vol);
    std::sort(near_.begin(), near_.end(), [](const PhysicsVolume* a, const PhysicsVolume* b) {
        return a->owner->key < b->owner->key || (a->owner->key == b->owner->key && a->index < b->index);
    });
    // Touches are those at the start of the step, after the behaviours moved things and before the body
    // moves: a body leaving the ground still touches it in that step, one landing touches it from the next.
    const Rect start = b.rect();
    for (PhysicsVolume* vol : near_) {
        Rect r;
        PlaneTouch t;
        if (!footprintNow(*vol).section(z0 - kTouchDistance, z1 + kTouchDistance, r)) continue;
        if (!touching(start, r, kTouchDistance, t)) continue;
        SceneObject* other = vol->owner->object.get();
        if (!other) continue;
        const Vec3 normal = t.axis == 0 ? Vec3(t.side, 0, 0) : Vec3(0, t.side, 0);
        touches_.push_back({o, other, vol->trigger, Vec3(t.x, t.y, center.z), normal});
    }
    paths_.clear();
    for (const PhysicsVolume* vol : near_) {
        if (vol->trigger) continue;
        Rect now, then;
        if (!vol->now.section(z0, z1, now)) continue;
        SolidPath p{now, Vec2(0), false};
        if (!vol->placed && vol->before.section(z0, z1, then) && then != now) {
            p.move = {now.minX - then.minX, now.minY - then.minY};
            p.from = {now.minX - p.move.x, now.maxX - p.move.x, now.minY - p.move.y, now.maxY - p.move.y};
            p.pushes = true;
        }
        paths_.push_back(p);
    }
    moveBody(b, paths_, dt);

    // Moving the body moves nothing else the world follows when no volume hangs below it (its own go with
    // it here): the world is then as up to date after the move as before it.
    const bool synced = !bodyCarriesVolumes_ && SceneObject::latestTransformVersion() == syncedVersion_;
    o->setPosition({b.center.x - offset.x, b.center.y - offset.y, pos.z + v.z * dt});
    if (!body_->volumes.empty()) place(*body_, *o, false);
    body_->version = o->transformVersion();
    if (synced) syncedVersion_ = SceneObject::latestTransformVersion();
    rb.velocity_ = {b.velocity.x, b.velocity.y, v.z};
}

} // namespace tw
