#pragma once
#include <string>
#include <string_view>

#include "platform/core/Contact.h"
#include "platform/core/Ref.h"

namespace tw {

class Engine;
class SceneObject;
struct TypeInfo;
class Routine;
class Behaviour;

// Anything attached to a SceneObject: behaviours and the platform's own components (colliders,
// labels, audio sources ...). Each concrete type has one static describe() list (see core/Describe.h).
class Component {
public:
    virtual ~Component() = default;

    SceneObject& object() const { return *object_; }
    Engine& engine() const { return *engine_; }
    const TypeInfo& type() const { return *type_; }
    const std::string& typeName() const;
    ObjectRef objectRef() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);

    // Called by the engine once the component is attached and its type is known (before any field load).
    virtual void onAttach() {}
    // Called once when its object is removed from the scene for good (end of frame or scene reload).
    virtual void onDetach() {}
    // After a scene file set its fields: why the engine cannot take it as it stands, or nothing. The load
    // then fails, naming the file and the component.
    virtual std::string loadProblem() const { return {}; }

    // Kept equal to object().activeInHierarchy(), so the loop need not visit the object.
    bool objectActive() const { return objectActive_; }
    // This component as a behaviour, or null: what a dynamic_cast would give, without the cast.
    Behaviour* asBehaviour();

private:
    friend class Scene;
    friend class SceneObject;
    SceneObject* object_ = nullptr;
    Engine* engine_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool objectActive_ = false;
    bool leaving_ = false; // its object is being removed at the end of this frame
    bool behaviour_ = false;
};

// Base of every game behaviour. Each hook is called by the frame loop only while the behaviour's
// object is active in the hierarchy and the behaviour is enabled.
class Behaviour : public Component {
public:
    // Once, in the start phase of the first frame in which the object is active; objects copied or
    // shown during a frame start in the next frame.
    virtual void start() {}
    // Once per frame, after the fixed steps and the pointer phase, in scene order.
    virtual void update() {}
    // Once per fixed step (0.02 s of scaled time), before the physics world steps.
    virtual void fixedUpdate() {}
    // Once per fixed step for each object whose collider touches this object's collider.
    virtual void onCollisionStay(const Contact&) {}
    // When a trigger and another collider begin to overlap (again only after they separated).
    virtual void onTriggerEnter(SceneObject&) {}
    // Once per fixed step after the entry for as long as they overlap.
    virtual void onTriggerStay(SceneObject&) {}
    // When they stop overlapping, or one of them leaves the world (hidden); one destroyed sends none.
    virtual void onTriggerExit(SceneObject&) {}
    // When two 2D colliders begin to touch.
    virtual void onCollisionEnter2D(const Contact2D&) {}
    // Pointer phase: the pointer went down on this object.
    virtual void onPointerDown() {}
    // Pointer phase: the press that began on this object ended, wherever the pointer is.
    virtual void onPointerUp() {}
    // Pointer phase, after onPointerUp: press and release were both over this object.
    virtual void onPointerClick() {}

    bool started() const { return started_; }
    // Started, enabled and on an object active in the hierarchy: the frame hooks run.
    bool runnable() const { return started_ && enabled() && objectActive(); }

    // Routines and scheduled calls belong to this behaviour's object.
    void startRoutine(Routine routine);
    // Schedules the described operation `operation` of this behaviour after `seconds` of game time.
    void invoke(std::string_view operation, double seconds);
    bool isInvoking(std::string_view operation) const;
    void cancelInvoke(std::string_view operation);

private:
    friend class Engine;
    bool started_ = false;
};

inline Behaviour* Component::asBehaviour() { return behaviour_ ? static_cast<Behaviour*>(this) : nullptr; }

} // namespace tw
