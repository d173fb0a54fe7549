/*
 * Turns shape names in scene data into kinds and back through one table, and lists the fields a
 * shape exposes under their data names.
 */
#include "platform/render/Shape.h"

#include <array>
#include <string_view>
#include <utility>

namespace tw {

namespace {

constexpr std::array<std::pair<std::string_view, ShapeKind>, 4> kNames = {{
    {"rect", ShapeKind::Rect},
    {"ellipse", ShapeKind::Ellipse},
    {"polygon", ShapeKind::Polygon},
    {"gradient", ShapeKind::Gradient},
}};

} // namespace

void FieldCodec<ShapeKind>::load(ShapeKind& v, const Json& j, LoadContext&) {
    // A value that is not a string skips the loop and meets the same error as an unknown name; v
    // stays untouched in both cases.
    if (j.is_string())
        for (const auto& [name, kind] : kNames)
            if (name == j.get<std::string>()) {
                v = kind;
                return;
            }
    throw FieldError("expected one of rect, ellipse, polygon, gradient");
}

std::string FieldCodec<ShapeKind>::print(const ShapeKind& v) {
    for (const auto& [name, kind] : kNames)
        if (kind == v) return std::string(name);
    // Reached only by a value that the table lacks, such as one cast from an integer.
    return "?";
}

void Shape::describe(Describe<Shape>& d) {
    d.field("shape", &Shape::shape)
        .field("size", &Shape::size)
        .field("color", &Shape::color)
        .field("color2", &Shape::color2)
        .field("points", &Shape::points)
        .field("drawLayer", &Shape::drawLayer);
}

} // namespace tw
