#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"

namespace tw {

class Engine;
class Behaviour;
struct TypeInfo;
class RefRemap;

// The live objects of the scene "main" and its templates, in scene order.
class Scene {
public:
    explicit Scene(Engine& engine);
    ~Scene();

    Engine& engine() const { return engine_; }
    ObjectPool& pool() { return pool_; }

    // A live object at the top level or under `parent`.
    SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
    // A template root (never started or updated); its children are made with createObject(name, root).
    SceneObject& createTemplate(std::string name);
    // Attaches a component with its constructor values. Modules (physics, UI ...) hear of it only through
    // Engine::componentAdded(), which the loader and copies call once the fields are set; code that builds
    // objects by hand calls `attach()` when it has set them.
    Component& addComponent(SceneObject& object, const TypeInfo& type);
    void attach(Component& component);
    template <class T>
    T& addComponent(SceneObject& object);

    // A copy of `original` (a template or a live object) at the top level, at a world position and rotation,
    // with the original's field values; references inside the original point into the copy.
    SceneObject& instantiate(const SceneObject& original, Vec3 position, Quat rotation);
    // Takes effect at the end of the frame; routines and scheduled calls of the object end now.
    void destroy(SceneObject& object);
    void removeDestroyed();
    void clear();

    const std::vector<SceneObject*>& roots() const { return roots_; }
    const std::vector<SceneObject*>& templates() const { return templates_; }
    SceneObject* findTemplate(std::string_view name) const;
    // "/A/B": a path of names from the top level.
    SceneObject* findByPath(std::string_view path) const;
    // Live objects whose path ends with the given names ("Menu/Play", "Play").
    std::vector<SceneObject*> findBySuffix(std::string_view suffix) const;
    std::vector<SceneObject*> findByName(std::string_view name) const;
    // Live objects (shown or hidden, templates excluded) whose tag is `tag`, oldest first. "Untagged"
    // objects are not listed.
    const std::vector<SceneObject*>& withTag(std::string_view tag) const;
    std::size_t liveObjectCount() const { return liveCount_; }
    // Depth-first in scene order; templates excluded.
    template <class F>
    void forEach(F&& f) const {
        for (std::size_t i = 0; i < roots_.size(); ++i) visit(roots_[i], f);
    }

    // The same, but only objects active in the hierarchy: hidden subtrees are skipped whole.
    template <class F>
    void forEachActive(F&& f) const {
        for (std::size_t i = 0; i < roots_.size(); ++i)
            if (roots_[i]->activeInHierarchy()) visitActive(roots_[i], f);
    }

    // Behaviours of live objects in scene order; new ones are appended until the next reorder.
    const std::vector<Behaviour*>& behaviours();
    // The same order, only behaviours that override update() / fixedUpdate(), and those not yet started.
    const std::vector<Behaviour*>& updaters();
    const std::vector<Behaviour*>& fixedUpdaters();
    std::vector<Behaviour*>& unstarted();
    // Whether a behaviour may have become ready to start since the last takeStartable(): one was added, an
    // object was shown or a behaviour enabled. The start phase skips its scan of the waiting ones otherwise.
    bool takeStartable() {
        const bool was = startable_;
        startable_ = false;
        return was;
    }
    void noteStartable() { startable_ = true; }
    void onActiveChanged(SceneObject& object, bool nowActive);
    void markOrderDirty() { orderDirty_ = true; }
    std::vector<SceneObject*>& topLevel(const SceneObject& o) { return o.isTemplate() ? templates_ : roots_; }

private:
    template <class F>
    static void visit(SceneObject* o, F& f) {
        f(*o);
        for (std::size_t i = 0; i < o->children_.size(); ++i) visit(o->children_[i], f);
    }
    template <class F>
    static void visitActive(SceneObject* o, F& f) {
        f(*o);
        for (std::size_t i = 0; i < o->children_.size(); ++i)
            if (o->children_[i]->activeInHierarchy_) visitActive(o->children_[i], f);
    }
    SceneObject& makeObject(std::string name, SceneObject* parent, bool isTemplate);
    SceneObject& copyTree(const SceneObject& src, SceneObject* parent, RefRemap& remap,
                          std::vector<std::pair<Component*, const Component*>>& pairs);
    void rebuildOrder();
    // True when nothing comes after `o` in the depth-first order.
    bool lastInOrder(const SceneObject& o) const;
    void removeNow(SceneObject& o);
    friend class SceneObject;
    void retag(SceneObject& o, const std::string& from, const std::string& to);

    Engine& engine_;
    ObjectPool pool_;
    std::vector<SceneObject*> roots_;
    std::vector<SceneObject*> templates_;
    std::vector<SceneObject*> destroyQueue_;
    std::vector<Behaviour*> behaviours_;
    std::vector<Behaviour*> updaters_;
    std::vector<Behaviour*> fixedUpdaters_;
    std::vector<Behaviour*> unstarted_;
    void append(Behaviour* b);
    bool orderDirty_ = false;
    bool startable_ = true;
    std::size_t liveCount_ = 0;
    std::map<std::string, std::vector<SceneObject*>, std::less<>> tagged_;
};

} // namespace tw
