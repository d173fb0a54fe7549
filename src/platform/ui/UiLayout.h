#pragma once
#include <string>

#include "platform/core/Math.h"

namespace tw {

class SceneObject;
class Canvas;

// Every canvas is laid out in reference units: 1920 x 1080, origin at the lower left, y up. The window
// shows the reference canvas scaled into its 16:9 view box (fitView).
inline constexpr float kCanvasWidth = 1920;
inline constexpr float kCanvasHeight = 1080;

struct UiRect {
    Vec2 min{0};
    Vec2 max{0};
    Vec2 center() const { return (min + max) * 0.5f; }
    Vec2 size() const { return max - min; }
    bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

// Where the game's 16:9 view lies in a window: the largest such rectangle, centred; bars fill the rest.
// Window units (pixels or points), origin at the top left, y down.
struct ViewBox {
    float x = 0, y = 0, w = 0, h = 0;
    bool operator==(const ViewBox&) const = default;
};
ViewBox fitView(Vec2 windowSize);

// Window pixels (origin top left, y down) to canvas units and back, through the view box: a point on a
// bar lies outside 0..1920 x 0..1080.
Vec2 canvasFromWindow(Vec2 pixel, Vec2 windowSize);
Vec2 windowFromCanvas(Vec2 canvas, Vec2 windowSize);
// A window point as fractions of the view box from its top left (the providers' screens fill the view).
Vec2 viewFraction(Vec2 pixel, Vec2 windowSize);

// The root canvas an object belongs to (the outermost ancestor-or-self with a Canvas), or null for a
// world object.
Canvas* rootCanvasOf(const SceneObject& object);

// The object's rectangle on the reference canvas, after the local scales (about each pivot) of the object
// and its ancestors. An object under a canvas without a RectTransform fills its parent's rectangle.
UiRect screenRect(const SceneObject& object);

// Product of the CanvasGroup opacities from the object up to its canvas.
float groupAlpha(const SceneObject& object);

// Why the pointer cannot reach the object at all: "" when it can, else "hidden" (inactive, canvas off,
// opacity 0), "not interactable" (a CanvasGroup says so) or "not on a canvas".
std::string pointerBlock(const SceneObject& object);

} // namespace tw
