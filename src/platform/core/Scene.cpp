/*
 * Builds the tree of scene objects, copies templates into it, searches it by name, path and tag,
 * and takes it apart. The pool owns the objects; the tree, the tag lists and the behaviour lists
 * hold bare pointers that have to go when an object does. Destruction has two stages: destroy()
 * marks a subtree and queues its top, and removeDestroyed() frees it later. The behaviour lists
 * grow at the end while that keeps tree order; otherwise orderDirty_ is set and the next accessor
 * rebuilds them.
 */
#include "platform/core/Scene.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/TypeInfo.h"

namespace tw {

namespace {

// Takes `o` out of `list`, keeping the others' order. A subtree is taken down from its last child and
// tags list objects in the order they came, so `o` is mostly the last one: no search then.
void dropOne(std::vector<SceneObject*>& list, SceneObject* o) {
    if (!list.empty() && list.back() == o) {
        list.pop_back();
        return;
    }
    std::erase(list, o);
}

const std::string kUntagged = "Untagged";

} // namespace

Scene::Scene(Engine& engine) : engine_(engine) {}

Scene::~Scene() { clear(); }

SceneObject& Scene::makeObject(std::string name, SceneObject* parent, bool isTemplate) {
    // The bare pointer is taken before the move, which leaves `owned` empty.
    auto owned = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject* o = owned.get();
    o->id_ = pool_.add(std::move(owned));
    // Anything made under a template is a template too, and templates are never active in the
    // hierarchy.
    o->isTemplate_ = isTemplate || (parent && parent->isTemplate_);
    o->parent_ = parent;
    o->activeInHierarchy_ = !o->isTemplate_ && o->activeSelf_ && (!parent || parent->activeInHierarchy_);
    if (parent) parent->children_.push_back(o);
    else topLevel(*o).push_back(o);
    SceneObject::noteHierarchyChange();
    if (!o->isTemplate_) ++liveCount_;
    return *o;
}

// True when nothing follows `o` in a parents-first walk: it has no children, and it and each
// ancestor are the last of their siblings. With roots A and B, and C and D under B, only D passes.
bool Scene::lastInOrder(const SceneObject& o) const {
    if (!o.children_.empty()) return false;
    for (const SceneObject* p = &o; p; p = p->parent_) {
        const auto& siblings = p->parent_ ? p->parent_->children_ : roots_;
        if (siblings.empty() || siblings.back() != p) return false;
    }
    return true;
}

SceneObject& Scene::createObject(std::string name, SceneObject* parent) {
    return makeObject(std::move(name), parent, false);
}

SceneObject& Scene::createTemplate(std::string name) { return makeObject(std::move(name), nullptr, true); }

Component& Scene::addComponent(SceneObject& object, const TypeInfo& type) {
    std::unique_ptr<Component> c = type.create();
    c->object_ = &object;
    c->engine_ = &engine_;
    c->type_ = &type;
    c->behaviour_ = type.isBehaviour;
    c->objectActive_ = object.activeInHierarchy_;
    Component& ref = *c;
    object.components_.push_back(std::move(c));
    if (Behaviour* b = ref.asBehaviour(); b && !object.isTemplate_) {
        // A behaviour joins the end of the order (a copy is built parents first, so its behaviours
        // arrive in order); one added anywhere else reorders the scene.
        if (!lastInOrder(object)) orderDirty_ = true;
        // Done even when the order is dirty: the rebuild clears this entry and adds it again.
        append(b);
    }
    return ref;
}

// Separate from addComponent() so that fields can be filled in between. A template's component
// gets onAttach() too, but the engine is not told of it.
void Scene::attach(Component& component) {
    component.onAttach();
    if (!component.object().isTemplate()) engine_.componentAdded(component);
}

// Copies the objects and makes empty components; `pairs` and `remap` collect what instantiate()
// needs to fill the fields once the whole tree exists.
SceneObject& Scene::copyTree(const SceneObject& src, SceneObject* parent, RefRemap& remap,
                             std::vector<std::pair<Component*, const Component*>>& pairs) {
    SceneObject& o = makeObject(src.name_, parent, false);
    o.setTag(src.tag_);
    o.layer_ = src.layer_;
    o.activeSelf_ = src.activeSelf_;
    // makeObject() worked this out before activeSelf_ was copied. It must be right before
    // addComponent(), which hands it to each component.
    o.activeInHierarchy_ = o.activeSelf_ && (!parent || parent->activeInHierarchy_);
    for (auto& c : o.components_) c->objectActive_ = o.activeInHierarchy_;
    o.localPosition_ = src.localPosition_;
    o.localRotation_ = src.localRotation_;
    o.localScale_ = src.localScale_;
    remap.add(src.id_, o.ref());
    for (const auto& c : src.components_) pairs.emplace_back(&addComponent(o, c->type()), c.get());
    for (const SceneObject* child : src.children_) copyTree(*child, &o, remap, pairs);
    return o;
}

SceneObject& Scene::instantiate(const SceneObject& original, Vec3 position, Quat rotation) {
    RefRemap remap;
    std::vector<std::pair<Component*, const Component*>> pairs;
    SceneObject& root = copyTree(original, nullptr, remap, pairs);
    root.localPosition_ = position;
    root.localRotation_ = rotation;
    root.invalidateWorld();
    // Fields wait for the whole tree: one may refer to an object copied later, which `remap` would
    // not know yet.
    for (auto& [dst, src] : pairs) {
        dst->enabled_ = src->enabled_;
        for (const FieldInfo& f : src->type().fields) f.copy(*dst, *src, remap);
    }
    // Attached last, so every onAttach() finds the fields of the whole copy set.
    for (auto& [dst, src] : pairs) attach(*dst);
    return root;
}

// Does nothing for a template or an object already marked. Routines and scheduled calls of the
// whole subtree end here, while the objects stay in memory until removeDestroyed().
void Scene::destroy(SceneObject& object) {
    if (object.destroyPending_ || object.isTemplate_) return;
    std::vector<SceneObject*> stack{&object};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->destroyPending_ = true;
        engine_.routines().cancelFor(o->id_);
        engine_.scheduler().cancelFor(o->id_);
        for (SceneObject* c : o->children_) stack.push_back(c);
    }
    // Only the top is queued, since removeNow() takes the children with it.
    destroyQueue_.push_back(&object);
}

// Goes children first, and tells the engine and the component before anything is unlinked.
// pool_.remove() deletes the object, so it comes last and `o` must not be used after it.
void Scene::removeNow(SceneObject& o) {
    while (!o.children_.empty()) removeNow(*o.children_.back());
    for (auto& c : o.components_) {
        engine_.componentRemoved(*c);
        c->onDetach();
    }
    auto& list = o.parent_ ? o.parent_->children_ : topLevel(o);
    dropOne(list, &o);
    SceneObject::noteHierarchyChange();
    if (!o.isTemplate_) --liveCount_;
    retag(o, o.tag_, kUntagged);
    pool_.remove(o.id_);
}

void Scene::removeDestroyed() {
    if (destroyQueue_.empty()) return;
    // Handles, since removing one entry can free another: a child made under an object already
    // queued, then destroyed itself, comes later in the queue and its handle is dead by then.
    std::vector<ObjectRef> queue;
    for (SceneObject* o : destroyQueue_) queue.push_back(o->ref());
    // Emptied before the removals, so a destroy() called from onDetach() waits for the next call.
    destroyQueue_.clear();
    // The leaving behaviours drop out of the order, which keeps the order of the rest.
    std::vector<SceneObject*> stack;
    for (auto& r : queue)
        if (SceneObject* o = r.get()) stack.push_back(o);
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        for (auto& c : o->components_) c->leaving_ = true;
        for (SceneObject* child : o->children_) stack.push_back(child);
    }
    // Has to run before removeNow() frees the behaviours, as the test reads them. Dirty lists are
    // left alone because rebuildOrder() clears them without following their pointers.
    if (!orderDirty_)
        for (auto* list : {&behaviours_, &updaters_, &fixedUpdaters_, &unstarted_})
            std::erase_if(*list, [](const Behaviour* b) { return b->leaving_; });
    for (auto& r : queue)
        if (SceneObject* o = r.get()) removeNow(*o);
}

void Scene::clear() {
    while (!roots_.empty()) removeNow(*roots_.back());
    while (!templates_.empty()) removeNow(*templates_.back());
    // These may still point to freed objects, so they are emptied without being read.
    destroyQueue_.clear();
    tagged_.clear();
    behaviours_.clear();
    updaters_.clear();
    fixedUpdaters_.clear();
    unstarted_.clear();
    orderDirty_ = false;
}

// Untagged objects are in no list. The reference does not outlast tag changes: retag() erases a
// list that becomes empty.
const std::vector<SceneObject*>& Scene::withTag(std::string_view tag) const {
    static const std::vector<SceneObject*> none;
    const auto it = tagged_.find(tag);
    return it == tagged_.end() ? none : it->second;
}

void Scene::retag(SceneObject& o, const std::string& from, const std::string& to) {
    if (o.isTemplate_) return;
    if (from != kUntagged)
        if (auto it = tagged_.find(from); it != tagged_.end()) {
            dropOne(it->second, &o);
            if (it->second.empty()) tagged_.erase(it);
        }
    if (to != kUntagged) tagged_[to].push_back(&o);
}

SceneObject* Scene::findTemplate(std::string_view name) const {
    for (SceneObject* t : templates_)
        if (t->name_ == name) return t;
    return nullptr;
}

namespace {
// Empty parts are dropped: "/a//b/" gives "a" and "b". The parts are views into `path` and live no
// longer than its text.
std::vector<std::string_view> splitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}
} // namespace

// Takes the first match on each level and does not go back: with two roots named A, "/A/B" looks
// only under the first.
SceneObject* Scene::findByPath(std::string_view path) const {
    if (path.empty() || path[0] != '/') return nullptr;
    auto parts = splitPath(path);
    if (parts.empty()) return nullptr;
    const std::vector<SceneObject*>* level = &roots_;
    SceneObject* found = nullptr;
    for (std::string_view part : parts) {
        found = nullptr;
        for (SceneObject* o : *level)
            if (o->name_ == part && !o->destroyPending_) {
                found = o;
                break;
            }
        if (!found) return nullptr;
        level = &found->children_;
    }
    return found;
}

// Compares from the last part upwards through the parents. "B/C" finds both /A/B/C and /B/C.
std::vector<SceneObject*> Scene::findBySuffix(std::string_view suffix) const {
    const bool absolute = !suffix.empty() && suffix[0] == '/';
    auto parts = splitPath(suffix);
    std::vector<SceneObject*> out;
    if (parts.empty()) return out;
    forEach([&](SceneObject& o) {
        if (o.destroyPending_) return;
        const SceneObject* cur = &o;
        for (std::size_t i = parts.size(); i-- > 0;) {
            if (!cur || cur->name_ != parts[i]) return;
            cur = cur->parent_;
        }
        // A leading slash demands that the parts end at a root, so "/B/C" leaves out /A/B/C.
        if (absolute && cur) return;
        out.push_back(&o);
    });
    return out;
}

std::vector<SceneObject*> Scene::findByName(std::string_view name) const {
    std::vector<SceneObject*> out;
    forEach([&](SceneObject& o) {
        if (o.name_ == name && !o.destroyPending_) out.push_back(&o);
    });
    return out;
}

const std::vector<Behaviour*>& Scene::behaviours() {
    if (orderDirty_) rebuildOrder();
    return behaviours_;
}

const std::vector<Behaviour*>& Scene::updaters() {
    if (orderDirty_) rebuildOrder();
    return updaters_;
}

const std::vector<Behaviour*>& Scene::fixedUpdaters() {
    if (orderDirty_) rebuildOrder();
    return fixedUpdaters_;
}

std::vector<Behaviour*>& Scene::unstarted() {
    if (orderDirty_) rebuildOrder();
    return unstarted_;
}

// Needs the component's type set, as its flags choose the lists. startable_ records that a
// behaviour may be waiting to start.
void Scene::append(Behaviour* b) {
    behaviours_.push_back(b);
    if (b->type().hasUpdate) updaters_.push_back(b);
    if (b->type().hasFixedUpdate) fixedUpdaters_.push_back(b);
    if (!b->started()) {
        unstarted_.push_back(b);
        startable_ = true;
    }
}

// Behaviours that have started stay out of unstarted_, because append() asks each one again.
void Scene::rebuildOrder() {
    behaviours_.clear();
    updaters_.clear();
    fixedUpdaters_.clear();
    unstarted_.clear();
    forEach([&](SceneObject& o) {
        for (auto& c : o.components_)
            if (Behaviour* b = c->asBehaviour()) append(b);
    });
    orderDirty_ = false;
}

// An object turned active may hold behaviours not yet started, so the flag is raised again.
void Scene::onActiveChanged(SceneObject& object, bool nowActive) {
    if (nowActive) startable_ = true;
    else engine_.objectDeactivated(object);
}

} // namespace tw
