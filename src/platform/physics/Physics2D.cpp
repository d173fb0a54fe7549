/*
 * Mirrors the scene's 2D components into a Box2D world, steps it, and carries the results back to
 * the objects. Added components are only marked; sync() later builds their bodies and follows
 * moved, hidden or rescaled objects, and both queries and steps begin with it. A step then writes
 * body positions back before it reports new collisions. Each object has one entry keyed by its id,
 * and touched_ records that the world changed, which lets a step over static volumes alone be
 * skipped.
 */
#include "platform/physics/Physics2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/core/BehaviourCalls.h"
#include "platform/core/Engine.h"
#include "platform/core/PortableMath.h"
#include "platform/physics/ContactEvents.h"

namespace tw {

namespace {

b2Vec2 toB2(Vec2 v) { return {v.x, v.y}; }

// Collision begins seen during a step, delivered after it (the world must not change inside Step).
class BeginListener : public b2ContactListener {
public:
    std::vector<Touch> begun;
    // Sensors are left out, so a trigger makes no collision event, though overlapCircle() can
    // still find it. Point and normal stay zero because the 2D event passes on only the other
    // object.
    void BeginContact(b2Contact* contact) override {
        b2Fixture* a = contact->GetFixtureA();
        b2Fixture* b = contact->GetFixtureB();
        if (a->IsSensor() || b->IsSensor()) return;
        auto* ca = reinterpret_cast<Collider2D*>(a->GetUserData().pointer);
        auto* cb = reinterpret_cast<Collider2D*>(b->GetUserData().pointer);
        if (ca && cb) begun.push_back({&ca->object(), &cb->object(), false, Vec3(0), Vec3(0)});
    }
};

float zTurn(const Quat& q) { return glm::radians(toEulerDegrees(q).z); }

} // namespace

struct Box2DScene {
    b2World world{b2Vec2(0, -9.81f)};
    BeginListener listener;
    Box2DScene() { world.SetContactListener(&listener); }
};

struct Body2D {
    b2Body* body = nullptr;
};

// The scale is the one the fixtures were built at, and the version is the object's transform
// version last applied. Entries live behind unique_ptr, so the address of the handle, which the
// Rigidbody2D keeps, holds when the map changes.
struct Physics2D::Entry {
    ObjectRef object;
    Rigidbody2D* rigidbody = nullptr;
    Body2D handle;
    bool enabled = true;
    std::uint64_t version = 0;
    Vec3 scale{1};
};

Vec2 Rigidbody2D::velocity() const {
    // While a body exists Box2D holds the current velocity; the field is the starting value for
    // the next body.
    if (!body_) return velocity_;
    const b2Vec2 v = body_->body->GetLinearVelocity();
    return {v.x, v.y};
}

void Rigidbody2D::setVelocity(Vec2 v) {
    velocity_ = v;
    if (body_) body_->body->SetLinearVelocity(toB2(v));
}

Physics2D::Physics2D(Engine& engine) : engine_(engine), box2d_(std::make_unique<Box2DScene>()) {}

// Dropping entry by entry clears the pointers that Rigidbody2D components hold into them.
Physics2D::~Physics2D() {
    while (!objects_.empty()) drop(objects_.begin()->first);
}

void Physics2D::setGravity(Vec2 g) {
    gravity_ = g;
    box2d_->world.SetGravity(toB2(g));
    touched_ = true;
}

std::size_t Physics2D::bodyCount() const { return static_cast<std::size_t>(box2d_->world.GetBodyCount()); }

void Physics2D::onComponentAdded(Component& c) { dirty_.componentAdded<Collider2D, Rigidbody2D>(c); }

// The entry keeps raw pointers to components, so it goes at once instead of waiting for the next
// sync.
void Physics2D::onComponentRemoved(Component& c) {
    const std::uint64_t key = objectKey(c.object());
    dirty_.forget(key);
    drop(key);
}

void Physics2D::onSceneCleared() {
    while (!objects_.empty()) drop(objects_.begin()->first);
    dirty_.clear();
    // Replaced only after the drops, which still destroy bodies in the old world. The new one
    // starts with its own default gravity, so the chosen one is set again.
    box2d_ = std::make_unique<Box2DScene>();
    setGravity(gravity_);
}

void Physics2D::drop(std::uint64_t key) {
    auto it = objects_.find(key);
    if (it == objects_.end()) return;
    Entry& e = *it->second;
    if (e.rigidbody) {
        // Read before the handle is cleared, while velocity() still asks Box2D. A rebuilt body
        // starts with this speed.
        e.rigidbody->velocity_ = e.rigidbody->velocity();
        e.rigidbody->body_ = nullptr;
    }
    box2d_->world.DestroyBody(e.handle.body);
    touched_ = true;
    if (e.rigidbody) --bodies_;
    objects_.erase(it);
}

namespace {

// A fixture of one collider at the object's scale; false for a kind of collider Box2D is not given.
bool addFixture(b2Body& body, Collider2D& c, Vec3 scale) {
    // Sizes use the absolute scale, the offset the signed one: at x scale -2, a box of width 1 at
    // offset 1 gets half-width 1 and its centre at -2.
    const Vec3 k = glm::abs(scale);
    b2FixtureDef fd;
    fd.isSensor = c.isTrigger;
    fd.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    fd.density = 1;
    const Vec2 offset = c.offset * Vec2(scale.x, scale.y);
    // Both shapes outlive the branches because the definition only points at one; CreateFixture
    // makes its own copy.
    b2CircleShape circle;
    b2PolygonShape box;
    if (auto* cc = dynamic_cast<CircleCollider2D*>(&c)) {
        circle.m_p = toB2(offset);
        // A circle can't become an ellipse, so the larger scale counts: radius 0.5 at scale (1, 3)
        // gives 1.5.
        circle.m_radius = std::abs(cc->radius) * std::max(k.x, k.y);
        fd.shape = &circle;
    } else if (auto* bc = dynamic_cast<BoxCollider2D*>(&c)) {
        // Box2D wants a box of some size; a zero one is kept a hair wide.
        const float hx = std::max(std::abs(bc->size.x) * k.x * 0.5f, 0.001f);
        const float hy = std::max(std::abs(bc->size.y) * k.y * 0.5f, 0.001f);
        box.SetAsBox(hx, hy, toB2(offset), 0);
        fd.shape = &box;
    } else {
        return false;
    }
    body.CreateFixture(&fd);
    return true;
}

} // namespace

b2Body* Physics2D::makeBody(SceneObject& object, Rigidbody2D* rb) {
    b2BodyDef def;
    def.type = !rb ? b2_staticBody : rb->isKinematic ? b2_kinematicBody : b2_dynamicBody;
    const Vec3 p = object.position();
    def.position.Set(p.x, p.y);
    def.angle = zTurn(object.rotation());
    def.awake = true;
    def.allowSleep = false;
    def.gravityScale = rb ? rb->gravityScale : 1;
    def.linearVelocity = rb ? toB2(rb->velocity_) : b2Vec2(0, 0);
    def.enabled = object.activeInHierarchy();
    touched_ = true;
    return box2d_->world.CreateBody(&def);
}

// Call this after the fixtures are added: each one with a density makes Box2D work out the mass
// anew, which would overwrite the value set here. The floor gives a body without colliders some
// inertia.
void Physics2D::setMass(b2Body& body, SceneObject& object, const Rigidbody2D& rb) {
    b2MassData md;
    body.GetMassData(&md);
    md.mass = usableMass(engine_, object, "Rigidbody2D", rb.mass);
    md.I = std::max(md.I, 1e-4f);
    body.SetMassData(&md);
}

void Physics2D::rebuild(SceneObject& object) {
    const std::uint64_t key = objectKey(object);
    // First, so that the velocity saved by drop() is there for makeBody() to read.
    drop(key);
    std::vector<Collider2D*> colliders;
    for (Collider2D* c : object.getComponents<Collider2D>())
        if (c->enabled()) colliders.push_back(c);
    Rigidbody2D* rb = object.getComponent<Rigidbody2D>();
    if (colliders.empty() && !rb) return;

    auto entry = std::make_unique<Entry>();
    entry->object = object.ref();
    entry->rigidbody = rb;
    entry->scale = object.lossyScale();
    b2Body* body = makeBody(object, rb);
    for (Collider2D* c : colliders) addFixture(*body, *c, entry->scale);
    if (rb) {
        ++bodies_;
        setMass(*body, object, *rb);
        rb->body_ = &entry->handle;
    }
    entry->handle.body = body;
    entry->enabled = body->IsEnabled();
    entry->version = object.transformVersion();
    objects_[key] = std::move(entry);
}

void Physics2D::place(Entry& e, SceneObject& object) {
    const Vec3 p = object.position();
    e.handle.body->SetTransform(b2Vec2(p.x, p.y), zTurn(object.rotation()));
    touched_ = true;
    e.version = object.transformVersion();
}

void Physics2D::sync() {
    // Nothing moved, was shown or hidden, and no 2D component came since the last time.
    if (dirty_.empty() && SceneObject::latestTransformVersion() == syncedVersion_) return;
    dirty_.flush([&](SceneObject& o) { rebuild(o); }, [&](std::uint64_t key) { drop(key); });
    std::vector<SceneObject*> rescaled;
    for (auto& [key, e] : objects_) {
        SceneObject* o = e->object.get();
        if (!o) continue;
        const bool active = o->activeInHierarchy();
        if (active != e->enabled) {
            e->handle.body->SetEnabled(active);
            touched_ = true;
            e->enabled = active;
        }
        // A hidden object keeps its old version, so moves made meanwhile are applied once it is
        // shown.
        if (!active || e->version == o->transformVersion()) continue;
        // SetTransform can't resize fixtures, so a new scale needs a rebuild. That waits until the
        // loop ends, because it erases and inserts entries in the map being walked.
        if (o->lossyScale() != e->scale) rescaled.push_back(o);
        else place(*e, *o);
    }
    for (SceneObject* o : rescaled) rebuild(*o);
    syncedVersion_ = SceneObject::latestTransformVersion();
}

Collider2D* Physics2D::overlapCircle(Vec2 point, float radius, LayerMask layers) {
    sync();
    b2CircleShape circle;
    // A negative radius is taken as a point.
    circle.m_radius = std::max(radius, 0.0f);
    const b2Transform at(toB2(point), b2Rot(0));

    struct Query : b2QueryCallback {
        const b2CircleShape* circle;
        const b2Transform* at;
        LayerMask layers;
        Collider2D* found = nullptr;
        // The box query only gives candidates. For radius 1 at the origin, a volume with its
        // nearest corner at (0.9, 0.9) meets the box but is about 1.27 away, so the exact test
        // rejects it. Returning true goes on to the next candidate, false ends the search; the
        // result is the first found, not the nearest.
        bool ReportFixture(b2Fixture* f) override {
            auto* c = reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
            if (!c || !layers.contains(c->object().layer())) return true;
            if (!b2TestOverlap(circle, 0, f->GetShape(), 0, *at, f->GetBody()->GetTransform())) return true;
            found = c;
            return false;
        }
    } query;
    query.circle = &circle;
    query.at = &at;
    query.layers = layers;
    b2AABB box;
    box.lowerBound = b2Vec2(point.x - circle.m_radius, point.y - circle.m_radius);
    box.upperBound = b2Vec2(point.x + circle.m_radius, point.y + circle.m_radius);
    box2d_->world.QueryAABB(&query, box);
    return query.found;
}

void Physics2D::fixedStep(float dt) {
    sync();
    // Only static volumes, and none made, moved, shown or hidden since the last step: Box2D's step would
    // find no contact and move nothing (it only times itself).
    if (bodies_ == 0 && !touched_ && dt == steppedDt_) return;
    // Cleared after sync(), whose changes this step takes in, and before the behaviours run, whose
    // changes must count for the next one.
    touched_ = false;
    steppedDt_ = dt;
    box2d_->listener.begun.clear();
    box2d_->world.Step(dt, 8, 3);
    // Before the events, so behaviours see the positions this step produced.
    writeBack();
    // Objects touching through several fixtures are merged into one pair here, so each side gets
    // one call per step for it.
    std::vector<Touch> begun = orderedPairs(std::move(box2d_->listener.begun));
    box2d_->listener.begun.clear();
    for (const Touch& t : begun) {
        forEachRunnableBehaviour(engine_, *t.a, "onCollisionEnter2D",
                                 [&](Behaviour& b) { b.onCollisionEnter2D({t.b}); });
        forEachRunnableBehaviour(engine_, *t.b, "onCollisionEnter2D",
                                 [&](Behaviour& b) { b.onCollisionEnter2D({t.a}); });
    }
}

void Physics2D::writeBack() {
    for (auto& [key, e] : objects_) {
        if (!e->rigidbody || !e->enabled || e->handle.body->GetType() == b2_staticBody) continue;
        SceneObject* o = e->object.get();
        if (!o) continue;
        const b2Vec2 p = e->handle.body->GetPosition();
        // Box2D knows nothing of z, so the object keeps its own.
        o->setPosition({p.x, p.y, o->position().z});
        o->setRotation(pmath::angleAxis(e->handle.body->GetAngle(), Vec3(0, 0, 1)));
        // Taking the version after the writes keeps the next sync() from treating them as a move
        // and placing the body again.
        e->version = o->transformVersion();
    }
}

} // namespace tw
