#pragma once
#include <string>
#include <vector>

#include "platform/core/EngineModule.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace tw {

class Engine;
class SceneObject;

// A component that follows the pointer while the press it took is held (the on-screen stick).
class PointerDragHandler {
public:
    virtual ~PointerDragHandler() = default;
    // Pointer phase: the pointer moved to `canvasPos` (canvas units) while this object holds the press.
    virtual void onPointerDrag(Vec2 canvasPos) = 0;
};

// A component that keeps a finger of its own (the on-screen stick, a touch button): a press by one more
// finger reaches it while other fingers hold other things.
class TouchControl {
public:
    virtual ~TouchControl() = default;
};

// Routes pointer events to canvas objects in the pointer phase of the frame.
//
// - Each pointer (0: the mouse and the script's presses; 1, 2, ...: fingers) has a press of its own. A
//   handler held by one pointer takes no press from another; a handler that is not a TouchControl (a menu
//   button) takes a press only while no other pointer holds one that is not either: the menus take the
//   first finger, the stick and Jump each keep their own.
// - A press goes to the topmost raycast target (an Image with raycastTarget) under the pointer; canvases
//   are stacked by sortOrder, then scene order, and inside a canvas a later object in hierarchy order is on
//   top. The target hands the press to itself or its nearest ancestor that has a Button or a behaviour
//   (the handler); a target without a handler swallows the press. Hidden objects, switched-off canvases and
//   CanvasGroups with opacity 0 or not interactable take nothing.
// - A release goes to the handler that took the press, wherever the pointer is; a click follows the release
//   only when the release lands on that same handler.
// - Handlers get onPointerDown / onPointerUp / onPointerClick on each enabled behaviour, and Button::click,
//   in component order.
class PointerRouter : public EngineModule {
public:
    explicit PointerRouter(Engine& engine) : engine_(engine) {}

    // Mouse and touch, in canvas units (see UiLayout.h for window pixels); handled in the next pointer phase.
    void pointerDown(Vec2 canvasPos, int pointer = 0);
    void pointerMove(Vec2 canvasPos, int pointer = 0);
    void pointerUp(Vec2 canvasPos, int pointer = 0);

    // The script driver's events at the object's centre. Each returns "" and queues its events when the
    // object would receive them, else the reason and queues nothing: "hidden", "not interactable",
    // "not on a canvas", "not a pointer target", "covered by /Path".
    std::string click(SceneObject& object);
    std::string press(SceneObject& object);
    std::string release(SceneObject& object);

    // The reason a press at the object's centre would not reach it ("" when it would).
    std::string whyUnreachable(SceneObject& object) const;
    // The topmost raycast target at a canvas point, and the handler it hands a press to.
    SceneObject* hitAt(Vec2 canvasPos) const;
    SceneObject* handlerAt(Vec2 canvasPos) const;
    // Where a finger at `canvasPos` presses, for targets smaller than a fingertip: the point itself when
    // it lands on a handler; else the nearest point of the target, grown to at least `minSize` each way
    // around its centre, that holds it and that a press there reaches (the nearest centre among several);
    // else the point itself.
    Vec2 fingerAim(Vec2 canvasPos, float minSize) const;

    // The handler holding the pointer's press (empty when none or not held).
    ObjectRef pressed(int pointer = 0) const;
    bool held(int pointer = 0) const;
    // Where the event being handled (or the last one) happened.
    Vec2 position() const { return position_; }

    void pointerPhase() override;
    void onSceneCleared() override;

    enum class Kind { Down, Move, Up };
    struct Event {
        Kind kind;
        Vec2 pos;
        int pointer = 0;
    };
    // The events waiting for the next pointer phase, in order (a replay records them).
    const std::vector<Event>& queued() const { return queue_; }

private:
    struct Press {
        int pointer;
        ObjectRef handler; // empty: the press landed on nothing, or was not taken
    };
    template <class F>
    void eachReachable(F&& f) const;
    std::vector<Press>::iterator find(int pointer);
    bool takes(const SceneObject& handler) const;
    void down(Vec2 pos, int pointer);
    void move(Vec2 pos, int pointer);
    void up(Vec2 pos, int pointer);
    template <class F>
    void deliver(SceneObject& handler, const char* callback, F&& each);

    Engine& engine_;
    std::vector<Event> queue_;
    std::vector<Press> presses_;
    Vec2 position_{0};
};

// True when the object takes pointer events itself (it has a Button or a behaviour).
bool isPointerHandler(const SceneObject& object);
// True when one of the object's components is a TouchControl.
bool isTouchControl(const SceneObject& object);

} // namespace tw
