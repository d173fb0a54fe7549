#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Describe.h"
#include "platform/core/Math.h"
#include "platform/ui/Widgets.h"

namespace tw {

enum class ShapeKind { Rect, Ellipse, Polygon, Gradient };

// A flat picture in the object's own x/y plane, centred on the object, drawn through the scene's camera.
// Shapes are drawn by `drawLayer` (lower first), inside a layer far to near (distance in front of the camera),
// equal distances in scene order: a figure on a higher layer is never covered by the world around it.
//   rect      a size.x × size.y rectangle in `color`
//   ellipse   the ellipse inscribed in that rectangle
//   polygon   `points` in 0..1 of the rectangle (0,0 lower left, 1,1 upper right)
//   gradient  the rectangle, `color` at the top fading to `color2` at the bottom
class Shape : public Component {
public:
    ShapeKind shape = ShapeKind::Rect;
    Vec2 size{1, 1};
    Color color;
    Color color2;
    std::vector<Vec2> points;
    int drawLayer = 0;

    static void describe(Describe<Shape>& d);
};

template <>
struct FieldCodec<ShapeKind> {
    static constexpr const char* kind = "shape name (rect, ellipse, polygon, gradient)";
    static void load(ShapeKind& v, const Json& j, LoadContext& ctx);
    static std::string print(const ShapeKind& v);
    static void copy(ShapeKind& d, const ShapeKind& s, const RefRemap&) { d = s; }
};

} // namespace tw
