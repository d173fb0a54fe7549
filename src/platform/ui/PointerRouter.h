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

// Routes pointer events to canvas objects in the pointer phase of the frame.
//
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
    void pointerDown(Vec2 canvasPos);
    void pointerMove(Vec2 canvasPos);
    void pointerUp(Vec2 canvasPos);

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

    // The handler holding the current press (empty when none), and the pointer's last position.
    ObjectRef pressed() const { return pressed_; }
    Vec2 position() const { return position_; }
    bool held() const { return held_; }

    void pointerPhase() override;
    void onSceneCleared() override;

    enum class Kind { Down, Move, Up };
    struct Event {
        Kind kind;
        Vec2 pos;
    };
    // The events waiting for the next pointer phase, in order (a replay records them).
    const std::vector<Event>& queued() const { return queue_; }

private:
    void down(Vec2 pos);
    void move(Vec2 pos);
    void up(Vec2 pos);
    template <class F>
    void deliver(SceneObject& handler, const char* callback, F&& each);

    Engine& engine_;
    std::vector<Event> queue_;
    ObjectRef pressed_;
    Vec2 position_{0};
    bool held_ = false;
};

// True when the object takes pointer events itself (it has a Button or a behaviour).
bool isPointerHandler(const SceneObject& object);

} // namespace tw
