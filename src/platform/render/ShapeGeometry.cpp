/*
 * Fills outlines by appending triangles, three coloured points each, to the caller's vector, which
 * is never cleared here. The box corners are sorted first, then the outline picks the path:
 * rectangles become two triangles, ellipses and rounded rectangles a ring of points fanned out
 * from the centre, and polygons are cut up by ear clipping.
 */
#include "platform/render/ShapeGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tw {

namespace {

// Twice the signed area of the triangle with y up: positive when a, b, c turn counter-clockwise, 0
// when they lie on one line. (0,0), (1,0), (0,1) gives 1.
float cross(Vec2 a, Vec2 b, Vec2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Needs a, b, c counter-clockwise. Points on an edge count as inside, so a corner that merely
// touches a candidate ear blocks it.
bool inside(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

void fan(const std::vector<Vec2>& ring, Vec2 centre, Color color, std::vector<ColoredPoint>& out) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
        out.push_back({centre, color});
        out.push_back({ring[i], color});
        // The modulo joins the last point to the first and closes the ring.
        out.push_back({ring[(i + 1) % ring.size()], color});
    }
}

void quad(Vec2 lo, Vec2 hi, Color top, Color bottom, std::vector<ColoredPoint>& out) {
    // Counter-clockwise from the lower left; the two triangles share the diagonal from a to c.
    const ColoredPoint a{{lo.x, lo.y}, bottom}, b{{hi.x, lo.y}, bottom}, c{{hi.x, hi.y}, top}, d{{lo.x, hi.y}, top};
    out.insert(out.end(), {a, b, c, a, c, d});
}

void ellipse(Vec2 centre, Vec2 radius, int segments, Color color, std::vector<ColoredPoint>& out) {
    std::vector<Vec2> ring(static_cast<std::size_t>(std::max(segments, 8)));
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const float t = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(ring.size());
        ring[i] = centre + Vec2(std::cos(t) * radius.x, std::sin(t) * radius.y);
    }
    fan(ring, centre, color, out);
}

// A rectangle with quarter-circle corners of radius r.
void roundRect(Vec2 lo, Vec2 hi, float r, int segments, Color color, std::vector<ColoredPoint>& out) {
    // 40 segments give 10 steps, so 11 points per corner and 44 in the ring.
    const int perCorner = std::max(segments / 4, 2);
    // Upper right, upper left, lower left, lower right: quarter c starts at c times 90 degrees, so
    // the ring runs counter-clockwise without crossing itself.
    const Vec2 corners[4] = {{hi.x - r, hi.y - r}, {lo.x + r, hi.y - r}, {lo.x + r, lo.y + r}, {hi.x - r, lo.y + r}};
    std::vector<Vec2> ring;
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i <= perCorner; ++i) {
            const float t =
                std::numbers::pi_v<float> * 0.5f * (static_cast<float>(c) + static_cast<float>(i) / perCorner);
            ring.push_back(corners[c] + Vec2(std::cos(t), std::sin(t)) * r);
        }
    fan(ring, (lo + hi) * 0.5f, color, out);
}

} // namespace

std::vector<int> triangulate(const std::vector<Vec2>& poly) {
    std::vector<int> result;
    const int n = static_cast<int>(poly.size());
    if (n < 3) return result;
    float area = 0;
    for (int i = 0; i < n; ++i) {
        const Vec2 a = poly[static_cast<std::size_t>(i)], b = poly[static_cast<std::size_t>((i + 1) % n)];
        // The shoelace sum is twice the area, and its sign tells the winding.
        area += a.x * b.y - b.x * a.y;
    }
    std::vector<int> left(static_cast<std::size_t>(n));
    // Clockwise input is walked backwards, so a positive turn below means a convex corner, while
    // the entries still index poly itself.
    for (int i = 0; i < n; ++i) left[static_cast<std::size_t>(i)] = area >= 0 ? i : n - 1 - i; // counter-clockwise
    auto at = [&](int k) { return poly[static_cast<std::size_t>(left[static_cast<std::size_t>(k)])]; };
    // Every pass removes one corner or breaks out, so n - 3 passes are enough; this bound lies
    // well above that.
    int guard = 2 * n * n;
    while (left.size() > 3 && guard-- > 0) {
        const int m = static_cast<int>(left.size());
        bool clipped = false;
        for (int i = 0; i < m; ++i) {
            const int ip = (i + m - 1) % m, in = (i + 1) % m;
            const Vec2 a = at(ip), b = at(i), c = at(in);
            const float turn = cross(a, b, c);
            if (turn == 0) { // a corner on a straight edge (a skyline's shared wall) adds nothing
                // After an erase, m and the neighbour indices are stale, so the scan starts again
                // from the first corner.
                left.erase(left.begin() + i);
                clipped = true;
                break;
            }
            if (turn < 0) continue; // reflex corner
            bool empty = true;
            for (int k = 0; k < m && empty; ++k)
                if (k != ip && k != i && k != in && inside(at(k), a, b, c)) empty = false;
            if (!empty) continue;
            result.insert(result.end(), {left[static_cast<std::size_t>(ip)], left[static_cast<std::size_t>(i)],
                                         left[static_cast<std::size_t>(in)]});
            left.erase(left.begin() + i);
            clipped = true;
            break;
        }
        if (!clipped) break; // self-intersecting: keep what was clipped
    }
    // If clipping stopped with more than three corners left, that remainder stays unfilled.
    if (left.size() == 3) result.insert(result.end(), left.begin(), left.end());
    return result;
}

void fillOutline(const OutlineSpec& s, std::vector<ColoredPoint>& out) {
    // Sorting lets a box be given by any two opposite corners.
    const Vec2 lo = glm::min(s.min, s.max), hi = glm::max(s.min, s.max);
    const Vec2 size = hi - lo, centre = (lo + hi) * 0.5f;
    switch (s.outline) {
    case Outline::Rect: quad(lo, hi, s.color, s.color, out); break;
    case Outline::Gradient: quad(lo, hi, s.color, s.color2, out); break;
    case Outline::RoundRect: {
        // A 100 by 40 box gets radius 10 unless maxCorner is smaller; a box without width or
        // height gets 0 and takes the plain path.
        const float r = std::min(std::min(size.x, size.y) * 0.25f, s.maxCorner);
        if (r <= 0) quad(lo, hi, s.color, s.color, out);
        else roundRect(lo, hi, r, s.segments, s.color, out);
        break;
    }
    case Outline::Ellipse: ellipse(centre, size * 0.5f, s.segments, s.color, out); break;
    case Outline::Circle: {
        const float r = std::min(size.x, size.y) * 0.5f;
        ellipse(centre, {r, r}, s.segments, s.color, out);
        break;
    }
    case Outline::Polygon: {
        if (!s.points) break;
        std::vector<Vec2> poly;
        poly.reserve(s.points->size());
        for (Vec2 p : *s.points) poly.push_back(lo + p * size);
        for (int i : triangulate(poly)) out.push_back({poly[static_cast<std::size_t>(i)], s.color});
        break;
    }
    }
}

} // namespace tw
