/*
 * Turns presses on canvas objects into input values. Both components register as an input source
 * on attach and deregister on detach; in between, the pointer router's callbacks change their
 * state and axis or button reports it on request. For the stick, down and drag both pass through
 * moveTo, which stores the value and then moves the knob to match.
 */
#include "platform/ui/OnScreenInput.h"

#include <glm/geometric.hpp>

#include "platform/core/Engine.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/Widgets.h"

namespace tw {

namespace {
void attachSource(Engine& engine, InputSource* s) {
    if (auto* input = engine.findModule<Input>()) input->addSource(s);
}
void detachSource(Engine& engine, InputSource* s) {
    if (auto* input = engine.findModule<Input>()) input->removeSource(s);
}
} // namespace

void Joystick::describe(Describe<Joystick>& d) {
    d.field("radius", &Joystick::radius)
        .field("axisName", &Joystick::axisName)
        .field("verticalAxis", &Joystick::verticalAxis)
        .field("handle", &Joystick::handle);
}

void Joystick::onAttach() { attachSource(engine(), this); }
void Joystick::onDetach() { detachSource(engine(), this); }

void Joystick::onPointerDown() {
    // The down callback carries no position, so the first one is read from the router, which
    // stores it before it delivers the callback.
    if (auto* router = engine().findModule<PointerRouter>()) moveTo(router->position());
}

void Joystick::onPointerDrag(Vec2 canvasPos) { moveTo(canvasPos); }

void Joystick::onPointerUp() {
    value_ = {0, 0};
    placeHandle();
}

void Joystick::moveTo(Vec2 canvasPos) {
    // With radius 100 and centre (200, 200), a pointer at (230, 240) gives (0.3, 0.4), while (500,
    // 600) gives (3, 4) of length 5, cut to (0.6, 0.8) in the same direction.
    Vec2 v = (canvasPos - screenRect(object()).center()) / (radius > 0 ? radius : 1.0f);
    const float length = glm::length(v);
    if (length > 1) v /= length;
    value_ = v;
    placeHandle();
}

void Joystick::placeHandle() {
    SceneObject* knob = handle.get();
    if (!knob) return;
    auto* rt = knob->getComponent<RectTransform>();
    if (!rt) return;
    // The rest offset is taken once, before the knob first moves; every later placement starts
    // from it, so displacements do not add up.
    if (!haveRest_) {
        handleRest_ = rt->offsetMin;
        haveRest_ = true;
    }
    const Vec2 size = rt->offsetMax - rt->offsetMin;
    rt->offsetMin = handleRest_ + value_ * radius;
    rt->offsetMax = rt->offsetMin + size;
}

float Joystick::axis(std::string_view name) const {
    // A hidden stick reads 0 even while value_ still holds a drag.
    if (!object().activeInHierarchy()) return 0;
    if (name == axisName) return value_.x;
    if (name == verticalAxis) return value_.y;
    return 0;
}

void TouchButton::describe(Describe<TouchButton>& d) { d.field("button", &TouchButton::buttonName); }
void TouchButton::onAttach() { attachSource(engine(), this); }
void TouchButton::onDetach() { detachSource(engine(), this); }

} // namespace tw
