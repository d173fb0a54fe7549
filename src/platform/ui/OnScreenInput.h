#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Describe.h"
#include "platform/core/Ref.h"
#include "platform/input/Input.h"
#include "platform/ui/PointerRouter.h"

namespace tw {

// On-screen stick: a drag from the centre of its rectangle, within `radius` canvas units, gives the axis
// `axisName` ("Horizontal") in [-1, 1] and `verticalAxis` likewise; it recentres on release. The optional
// `handle` object (a knob) follows the drag. Feeds the Input module while it exists.
class Joystick : public Behaviour, public InputSource, public PointerDragHandler, public TouchControl {
public:
    float radius = 100;
    std::string axisName = "Horizontal";
    std::string verticalAxis = "Vertical";
    ObjectRef handle;

    static void describe(Describe<Joystick>& d);
    void onAttach() override;
    void onDetach() override;
    void onPointerDown() override;
    void onPointerDrag(Vec2 canvasPos) override;
    void onPointerUp() override;

    float axis(std::string_view name) const override;
    bool button(std::string_view) const override { return false; }
    Vec2 value() const { return value_; }

private:
    void moveTo(Vec2 canvasPos);
    void placeHandle();
    Vec2 value_{0};
    Vec2 handleRest_{0};
    bool haveRest_ = false;
};

// On-screen button: holds the input button `buttonName` while the press it took lasts.
class TouchButton : public Behaviour, public InputSource, public TouchControl {
public:
    std::string buttonName = "Jump";

    static void describe(Describe<TouchButton>& d);
    void onAttach() override;
    void onDetach() override;
    void onPointerDown() override { held_ = true; }
    void onPointerUp() override { held_ = false; }

    float axis(std::string_view) const override { return 0; }
    bool button(std::string_view name) const override { return held_ && name == buttonName; }
    bool held() const { return held_; }

private:
    bool held_ = false;
};

} // namespace tw
