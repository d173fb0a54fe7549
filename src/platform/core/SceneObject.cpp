/*
 * Keeps an object's local transform as the source of truth and works out its world values and
 * matrix only when they are read, climbing the parent chain. Transform changes go through touch(),
 * which takes a new version and marks the cached values below as stale. Activity is instead pushed
 * down the tree at once by refreshActive(). The behaviour calls at the end hand routines and
 * delayed operations to the engine.
 */
#include "platform/core/SceneObject.h"

#include <algorithm>

#include <glm/gtc/matrix_inverse.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"

namespace tw {

namespace {
// Plain integers shared by the objects of every scene, so changes must come from one thread at a
// time.
std::uint64_t transformClock = 1;
std::uint64_t hierarchyClock = 1;
std::uint64_t activationClock = 1;
} // namespace

std::uint64_t SceneObject::latestTransformVersion() { return transformClock; }
std::uint64_t SceneObject::hierarchyVersion() { return hierarchyClock; }
std::uint64_t SceneObject::activationVersion() { return activationClock; }
void SceneObject::noteHierarchyChange() { ++hierarchyClock; }

SceneObject::SceneObject(Scene& scene, std::string name) : scene_(scene), name_(std::move(name)) {}
SceneObject::~SceneObject() = default;

void SceneObject::setLayer(int layer) { layer_ = std::clamp(layer, 0, 31); }

void SceneObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // A root has no parent flag to pass on: a live one counts as under an active parent, a
    // template as under a hidden one.
    refreshActive(parent_ ? parent_->activeInHierarchy_ : !isTemplate_);
}

void SceneObject::refreshActive(bool parentActive) {
    const bool now = activeSelf_ && parentActive && !isTemplate_;
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        if (now) ++activationClock;
        for (auto& c : components_) c->objectActive_ = now;
        // Runs before the children are refreshed: they still hold their old flags here, while this
        // object's components already have the new one.
        scene_.onActiveChanged(*this, now);
        touch();
    }
    for (SceneObject* c : children_) c->refreshActive(activeInHierarchy_);
}

void SceneObject::touch() {
    version_ = ++transformClock;
    invalidateWorld();
}

void SceneObject::invalidateWorld() {
    // A stale object's subtree is stale already.
    if (worldStale_) return;
    worldStale_ = true;
    matrixStale_ = true;
    // Children nobody asked about since the last time are stale still: a busy parent costs one flag.
    if (!childFresh_) return;
    childFresh_ = false;
    for (SceneObject* c : children_) c->invalidateWorld();
}

void SceneObject::refreshWorld() const {
    if (parent_) {
        const World& up = parent_->world();
        // Without this flag a later move of the parent would stop in invalidateWorld() and leave
        // this object with old world values.
        parent_->childFresh_ = true;
        // Goes through the matrix so that the parent's scale and rotation count: under an
        // unrotated root at x 10 with scale 2, local x 1 becomes world x 12.
        world_.position = Vec3(parent_->localToWorld() * glm::vec4(localPosition_, 1));
        world_.rotation = up.rotation * localRotation_;
        world_.scale = up.scale * localScale_;
        // Taking the larger makes an ancestor's move show: own version 5 under a parent at 9 gives
        // 9.
        world_.version = std::max(version_, up.version);
    } else {
        world_.position = localPosition_;
        world_.rotation = localRotation_;
        world_.scale = localScale_;
        world_.version = version_;
    }
    worldStale_ = false;
}

void SceneObject::refreshMatrix() const {
    // translate * rotate * scale, written out: the same numbers as the three products, a tenth of the work.
    const glm::mat3 r = glm::mat3_cast(localRotation_);
    const glm::mat4 local(glm::vec4(r[0] * localScale_.x, 0), glm::vec4(r[1] * localScale_.y, 0),
                          glm::vec4(r[2] * localScale_.z, 0), glm::vec4(localPosition_, 1));
    matrix_ = parent_ ? parent_->localToWorld() * local : local;
    if (parent_) parent_->childFresh_ = true;
    if (worldStale_) refreshWorld(); // a fresh matrix under a stale world would not be marked again
    matrixStale_ = false;
}

void SceneObject::setPosition(Vec3 world) {
    if (!parent_) {
        setLocalPosition(world);
        return;
    }
    // Undoes the parent's matrix, which must have an inverse, so no ancestor may have a scale of 0
    // on an axis.
    setLocalPosition(Vec3(glm::affineInverse(parent_->localToWorld()) * glm::vec4(world, 1)));
}

void SceneObject::setRotation(Quat world) {
    setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * world : world);
}

void SceneObject::setParent(SceneObject* parent, bool keepWorld) {
    if (parent == parent_) return;
    for (SceneObject* p = parent; p; p = p->parent_)
        if (p == this) return; // would make a cycle
    // Read before the links change, since both are worked out through parent_.
    const Vec3 wp = position();
    const Quat wr = rotation();
    auto& from = parent_ ? parent_->children_ : scene_.topLevel(*this);
    from.erase(std::remove(from.begin(), from.end(), this), from.end());
    parent_ = parent;
    auto& to = parent_ ? parent_->children_ : scene_.topLevel(*this);
    to.push_back(this);
    noteHierarchyChange();
    // The local scale is left alone, so lossyScale() can change even with keepWorld.
    if (keepWorld) {
        setPosition(wp);
        setRotation(wr);
    }
    // Reading position() above left the cached values fresh for the old parent. The new version
    // also keeps transformVersion() from falling when the object goes from a parent at 90 to one
    // at 12.
    touch();
    scene_.markOrderDirty();
    refreshActive(parent_ ? parent_->activeInHierarchy_ : !isTemplate_);
}

void SceneObject::setTag(std::string tag) {
    if (tag == tag_) return;
    scene_.retag(*this, tag_, tag);
    tag_ = std::move(tag);
}

ObjectRef SceneObject::ref() const { return ObjectRef(&scene_.pool(), id_); }

std::string SceneObject::path() const {
    std::vector<const SceneObject*> chain;
    for (const SceneObject* o = this; o; o = o->parent_) chain.push_back(o);
    std::string p;
    // The chain starts at the object, so it is read backwards: Play under Menu gives "/Menu/Play".
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        p += (it == chain.rbegin() && isTemplate_) ? '#' : '/';
        p += (*it)->name_;
    }
    return p;
}

const std::string& Component::typeName() const { return type_->name; }

void Component::setEnabled(bool on) {
    // Only a switch from off to on can make a behaviour ready to start; without this note the
    // start phase could skip its scan.
    if (on && !enabled_ && behaviour_) object_->scene().noteStartable();
    enabled_ = on;
}
ObjectRef Component::objectRef() const { return object_->ref(); }

void Behaviour::startRoutine(Routine routine) {
    engine().routines().start(object().id(), object().path() + " " + typeName(), std::move(routine));
}

void Behaviour::invoke(std::string_view operation, double seconds) {
    engine().scheduler().schedule(*this, operation, seconds);
}

bool Behaviour::isInvoking(std::string_view operation) const { return engine().scheduler().pending(*this, operation); }

void Behaviour::cancelInvoke(std::string_view operation) { engine().scheduler().cancel(*this, operation); }

} // namespace tw
