/*
 * Keeps upright rectangles for the objects with 2D components and uses them for circle queries and
 * for moving one falling body. Both start with sync(), since they read the stored rectangles and
 * not the scene: it rebuilds the marked objects, then places again those that moved. fixedStep()
 * then adds gravity, has moveBody() stop the body at the solid rectangles, writes the position
 * back and reports the contacts that are new since the last step.
 */
#include "platform/physics/Physics2D.h"

#include <algorithm>

#include "platform/core/BehaviourCalls.h"
#include "platform/core/Engine.h"
#include "platform/physics/BodyMotion.h"
#include "platform/physics/ContactEvents.h"

namespace tw {

namespace {

bool turnedAboutZ(const Quat& q) { return q.z > 1e-6f || q.z < -1e-6f; }

} // namespace

std::string CircleCollider2D::loadProblem() const { return "a circle (the 2D physics here takes boxes only)"; }

std::string BoxCollider2D::loadProblem() const {
    if (turnedAboutZ(object().rotation())) return "a 2D box turned about z (the 2D physics here takes upright boxes)";
    return {};
}

// boxes[i] and rects[i] belong together. version and scale are the object's when the rects were
// worked out; the plain component pointers hold until onComponentRemoved() drops the entry.
struct Physics2D::Entry {
    std::uint64_t key = 0;
    ObjectRef object;
    Rigidbody2D* rigidbody = nullptr;
    std::vector<BoxCollider2D*> boxes;
    std::vector<Rect> rects; // where the boxes are, one for each
    bool active = false;
    std::uint64_t version = 0;
    Vec3 scale{1};
};

Physics2D::Physics2D(Engine& engine) : engine_(engine) {}

Physics2D::~Physics2D() = default;

void Physics2D::onComponentAdded(Component& c) { dirty_.componentAdded<Collider2D, Rigidbody2D>(c); }

void Physics2D::onComponentRemoved(Component& c) {
    const std::uint64_t key = objectKey(c.object());
    dirty_.forget(key);
    objects_.erase(key);
}

void Physics2D::onSceneCleared() {
    objects_.clear();
    dirty_.clear();
    touching_.clear();
}

void Physics2D::rebuild(SceneObject& object) {
    const std::uint64_t key = objectKey(object);
    objects_.erase(key);
    auto entry = std::make_unique<Entry>();
    for (Collider2D* c : object.getComponents<Collider2D>()) {
        if (!c->enabled()) continue;
        if (auto* box = dynamic_cast<BoxCollider2D*>(c)) entry->boxes.push_back(box);
        else engine_.log().write("physics: " + object.path() + " " + c->typeName() + ": not a box, left out");
    }
    entry->rigidbody = object.getComponent<Rigidbody2D>();
    if (entry->boxes.empty() && !entry->rigidbody) return;
    // Called for its log line: the result is dropped, as mass plays no part in the motion here.
    if (entry->rigidbody) usableMass(engine_, object, "Rigidbody2D", entry->rigidbody->mass);
    entry->key = key;
    entry->object = object.ref();
    entry->scale = object.lossyScale();
    entry->active = object.activeInHierarchy();
    place(*entry, object);
    objects_[key] = std::move(entry);
}

void Physics2D::place(Entry& e, SceneObject& object) {
    const Vec3 p = object.position();
    const Vec2 k = glm::abs(Vec2(e.scale.x, e.scale.y));
    e.rects.clear();
    for (const BoxCollider2D* box : e.boxes) {
        // The offset takes the scale's sign and the half size does not, so a mirrored box keeps
        // min below max: x 10, offset 1, size 3, scale -2 give middle 8, half 3 and a range of 5
        // to 11.
        const Vec2 c = Vec2(p.x, p.y) + box->offset * Vec2(e.scale.x, e.scale.y);
        const Vec2 h = glm::abs(box->size) * k * 0.5f;
        e.rects.push_back({c.x - h.x, c.x + h.x, c.y - h.y, c.y + h.y});
    }
    e.version = object.transformVersion();
}

void Physics2D::sync() {
    // Nothing moved, was shown or hidden, and no 2D component came since the last time.
    if (dirty_.empty() && SceneObject::latestTransformVersion() == syncedVersion_) return;
    dirty_.flush([&](SceneObject& o) { rebuild(o); }, [&](std::uint64_t key) { objects_.erase(key); });
    std::vector<SceneObject*> rescaled;
    for (auto& [key, e] : objects_) {
        SceneObject* o = e->object.get();
        if (!o) continue;
        e->active = o->activeInHierarchy();
        // A hidden entry keeps its old version, so a move made meanwhile is caught up with once it
        // is shown.
        if (!e->active || e->version == o->transformVersion()) continue;
        // place() works with the stored scale, so a new one needs a rebuild; that erases from
        // objects_ and has to wait until this loop is over.
        if (o->lossyScale() != e->scale) rescaled.push_back(o);
        else place(*e, *o);
    }
    for (SceneObject* o : rescaled) rebuild(*o);
    syncedVersion_ = SceneObject::latestTransformVersion();
}

Collider2D* Physics2D::overlapCircle(Vec2 point, float radius, LayerMask layers) {
    sync();
    const float r = std::max(radius, 0.0f);
    for (auto& [key, e] : objects_) {
        if (!e->active) continue;
        const SceneObject* o = e->object.get();
        if (!o || !layers.contains(o->layer())) continue;
        for (std::size_t i = 0; i < e->rects.size(); ++i) {
            // The distance from the point to the box's nearest point, squared.
            const Rect& b = e->rects[i];
            const float dx = point.x < b.minX ? b.minX - point.x : point.x > b.maxX ? point.x - b.maxX : 0;
            const float dy = point.y < b.minY ? b.minY - point.y : point.y > b.maxY ? point.y - b.maxY : 0;
            // Box 0 to 2 by 0 to 1 and point (3, 1.5): dx 1, dy 0.5, sum 1.25, so radius 1.2
            // (1.44) finds it and radius 1 does not. Triggers are found too.
            if (dx * dx + dy * dy <= r * r) return e->boxes[i];
        }
    }
    return nullptr;
}

Physics2D::Entry* Physics2D::theBody() {
    for (auto& [key, e] : objects_)
        if (e->active && e->rigidbody && !e->rigidbody->isKinematic && !e->boxes.empty() && e->object.get())
            return e.get();
    return nullptr;
}

void Physics2D::fixedStep(float dt) {
    sync();
    Entry* body = theBody();
    if (!body) {
        // Forgotten so that a body coming later gets its begin calls afresh.
        touching_.clear();
        return;
    }
    SceneObject& o = *body->object.get();
    Rigidbody2D& rb = *body->rigidbody;
    rb.velocity_ += gravity_ * rb.gravityScale * dt;
    const Rect& own = body->rects.front();
    const Vec2 half{(own.maxX - own.minX) * 0.5f, (own.maxY - own.minY) * 0.5f};
    // From the object's position to the middle of its first box, scale included; taken off again
    // after the move.
    const Vec2 offset = Vec2(own.minX, own.minY) + half - Vec2(o.position().x, o.position().y);
    BodyMotion m{Vec2(own.minX, own.minY) + half, half, rb.velocity_};
    std::vector<SolidPath> solids;
    std::vector<const Entry*> owners;
    for (auto& [key, e] : objects_) {
        if (e.get() == body || !e->active) continue;
        for (std::size_t i = 0; i < e->rects.size(); ++i) {
            if (e->boxes[i]->isTrigger) continue;
            // Handed over as standing still, so a box moved between steps does not push the body.
            solids.push_back({e->rects[i], Vec2(0), false});
            owners.push_back(e.get());
        }
    }
    moveBody(m, solids, dt);
    rb.velocity_ = m.velocity;
    o.setPosition({m.center.x - offset.x, m.center.y - offset.y, o.position().z});
    place(*body, o);

    // Collision begins: the boxes touched now and not in the last step, in the order of the objects' ids.
    std::vector<std::uint64_t> now;
    std::vector<SceneObject*> begun;
    const Rect at = m.rect();
    for (std::size_t i = 0; i < solids.size(); ++i) {
        PlaneTouch t;
        if (!touching(at, solids[i].from, kTouchDistance, t)) continue;
        const std::uint64_t key = owners[i]->key;
        // An object's boxes are neighbours in solids, so the last key is enough to count it once,
        // and now comes out sorted for the next step's binary search.
        if (!now.empty() && now.back() == key) continue;
        now.push_back(key);
        if (!std::binary_search(touching_.begin(), touching_.end(), key)) begun.push_back(owners[i]->object.get());
    }
    touching_ = std::move(now);
    // Called after the lists are done with: a behaviour's overlapCircle() runs sync(), which may
    // replace the entries that body and owners point to.
    for (SceneObject* other : begun) {
        if (!other) continue;
        forEachRunnableBehaviour(engine_, o, "onCollisionEnter2D",
                                 [&](Behaviour& b) { b.onCollisionEnter2D({other}); });
        forEachRunnableBehaviour(engine_, *other, "onCollisionEnter2D",
                                 [&](Behaviour& b) { b.onCollisionEnter2D({&o}); });
    }
}

} // namespace tw
