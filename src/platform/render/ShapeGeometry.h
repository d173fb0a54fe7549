#pragma once
#include <vector>

#include "platform/core/Math.h"
#include "platform/ui/Widgets.h"

namespace tw {

// A corner of a filled triangle, in a plane with y up (a shape's local plane, or canvas units).
struct ColoredPoint {
    Vec2 pos;
    Color color;
};

// The outlines every picture is made of, filled as triangles inside the box [min, max]; three points per
// triangle are appended to `out`.
enum class Outline { Rect, RoundRect, Ellipse, Circle, Polygon, Gradient };

struct OutlineSpec {
    Outline outline = Outline::Rect;
    Vec2 min{-0.5f};
    Vec2 max{0.5f};
    Color color;                               // the fill; the top of a gradient
    Color color2;                              // the bottom of a gradient
    const std::vector<Vec2>* points = nullptr; // polygon corners in 0..1 of the box
    int segments = 40;                         // around a full ellipse
    float maxCorner = 1e30f;                   // largest corner radius of a rounded rectangle
};

void fillOutline(const OutlineSpec& spec, std::vector<ColoredPoint>& out);

// Triangles of a simple polygon (either winding) by ear clipping: indices into `poly`, three per
// triangle. A polygon with fewer than three corners, or one that cannot be clipped, gives what it can.
std::vector<int> triangulate(const std::vector<Vec2>& poly);

} // namespace tw
