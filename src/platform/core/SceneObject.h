#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace tw {

class Scene;

// An object of the scene graph: name, tag, layer, own active flag, transform, children, components.
class SceneObject {
public:
    SceneObject(Scene& scene, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& name() const { return name_; }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag);
    int layer() const { return layer_; }
    void setLayer(int layer);

    // Own flag, and own flag and every ancestor's.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    // Transform. Local values are relative to the parent; world values to the scene.
    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p) {
        localPosition_ = p;
        touch();
    }
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(Quat q) {
        localRotation_ = q;
        touch();
    }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) {
        localScale_ = s;
        touch();
    }
    Vec3 position() const { return world().position; }
    void setPosition(Vec3 world);
    Quat rotation() const { return world().rotation; }
    void setRotation(Quat world);
    Vec3 lossyScale() const { return world().scale; }
    const glm::mat4& localToWorld() const {
        if (matrixStale_) refreshMatrix();
        return matrix_;
    }
    // Moves by v given in the object's own axes (world rotation applied, scale ignored).
    void translate(Vec3 v) { setPosition(position() + rotation() * v); }
    // Turns by three angles about the object's own axes.
    void rotate(Vec3 eulerDeg) { setLocalRotation(localRotation_ * eulerDegrees(eulerDeg)); }
    // Grows on every transform change of this object or an ancestor's move; for caches (physics).
    std::uint64_t transformVersion() const { return world().version; }
    // The newest transform version of any object: while it stays the same, no object moved or changed activity.
    static std::uint64_t latestTransformVersion();
    // Grows whenever an object is made, taken down or given another parent: while it stays the same, every
    // object has the children it had.
    static std::uint64_t hierarchyVersion();
    static void noteHierarchyChange();
    // Grows whenever an object becomes active in the hierarchy: while it stays the same, nothing hidden was shown.
    static std::uint64_t activationVersion();

    SceneObject* parent() const { return parent_; }
    const std::vector<SceneObject*>& children() const { return children_; }
    std::size_t childCount() const { return children_.size(); }
    SceneObject* child(std::size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    void setParent(SceneObject* parent, bool keepWorld = false);

    template <class T>
    T* getComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // A reference to the first T here, or an empty one; a use of it while missing names `field`.
    template <class T>
    Ref<T> componentRef(const char* field = nullptr) const {
        T* t = getComponent<T>();
        Ref<T> out = t ? Ref<T>(ref(), t) : Ref<T>();
        out.setFieldName(field);
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    ObjectRef ref() const;
    ObjectId id() const { return id_; }
    std::string path() const;
    Scene& scene() const { return scene_; }
    bool isTemplate() const { return isTemplate_; }
    bool destroyPending() const { return destroyPending_; }

private:
    friend class Scene;
    // The world values, worked out from the parent's when a transform here or above changed since; the
    // matrix only when asked for (by a child, or for drawing).
    struct World {
        Vec3 position{0};
        Quat rotation = identityRotation();
        Vec3 scale{1};
        std::uint64_t version = 0;
    };
    const World& world() const {
        if (worldStale_) refreshWorld();
        return world_;
    }
    void refreshWorld() const;
    void refreshMatrix() const;
    // Marks the world values of this object and its subtree stale (a stale object's subtree is stale).
    void invalidateWorld();
    void touch();
    void refreshActive(bool parentActive);

    Scene& scene_;
    ObjectId id_{};
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool isTemplate_ = false;
    bool destroyPending_ = false;
    Vec3 localPosition_{0};
    Quat localRotation_ = identityRotation();
    Vec3 localScale_{1};
    std::uint64_t version_ = 1;
    mutable bool worldStale_ = true;
    mutable bool matrixStale_ = true;
    mutable bool childFresh_ = false; // a child worked its world values out since the last invalidation
    mutable World world_;
    mutable glm::mat4 matrix_{1};
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

inline std::uint64_t objectKey(const SceneObject& object) { return objectKey(object.id()); }

} // namespace tw
