/*
 * Turns boxes into footprints, cuts a footprint to a range of depths, and tests two of the
 * resulting rectangles for contact. The rectangles that section() yields are in the x and y that
 * touching() compares. Nothing is kept between calls: each result depends on the arguments alone.
 */
#include "platform/physics/PlaneGeometry.h"

#include <initializer_list>

namespace tw {

namespace {

float smaller(float a, float b) { return b < a ? b : a; }
float larger(float a, float b) { return a < b ? b : a; }

} // namespace

// The identity passes; a NaN in x or z fails, since its comparisons are false.
bool turnsAboutYOnly(const Quat& turn) {
    constexpr float kTilt = 1e-6f;
    return turn.x <= kTilt && turn.x >= -kTilt && turn.z <= kTilt && turn.z >= -kTilt;
}

Footprint footprintOf(Vec3 center, Vec3 half, const Quat& turn) {
    Footprint f;
    f.minY = center.y - half.y;
    f.maxY = center.y + half.y;
    if (turn.y == 0) {
        f.minX = center.x - half.x;
        f.maxX = center.x + half.x;
        f.minZ = center.z - half.z;
        f.maxZ = center.z + half.z;
        return f;
    }
    // The turn about y of the unit quaternion (w, 0, y, 0): x' = c x + s z, z' = -s x + c z.
    const float w = turn.w, y = turn.y;
    // The cosine and sine of the whole angle, without trigonometry: a quarter turn has w = y =
    // 0.7071, so c is 0 and s is 1, and half sizes 2 by 1 become 1 by 2.
    const float c = 1 - 2 * (y * y), s = 2 * (w * y);
    // The corners go around the outline, so that neighbours share an edge; section() relies on
    // this.
    const float sx[4] = {-half.x, half.x, half.x, -half.x};
    const float sz[4] = {-half.z, -half.z, half.z, half.z};
    f.turned = true;
    for (int i = 0; i < 4; ++i) {
        f.cornerX[i] = center.x + (c * sx[i] + s * sz[i]);
        f.cornerZ[i] = center.z + (c * sz[i] - s * sx[i]);
    }
    f.minX = f.maxX = f.cornerX[0];
    f.minZ = f.maxZ = f.cornerZ[0];
    for (int i = 1; i < 4; ++i) {
        f.minX = smaller(f.minX, f.cornerX[i]);
        f.maxX = larger(f.maxX, f.cornerX[i]);
        f.minZ = smaller(f.minZ, f.cornerZ[i]);
        f.maxZ = larger(f.maxZ, f.cornerZ[i]);
    }
    return f;
}

bool Footprint::section(float z0, float z1, Rect& out) const {
    // Strict, so a box that ends exactly at z0 still counts.
    if (maxZ < z0 || minZ > z1) return false;
    out.minY = minY;
    out.maxY = maxY;
    if (!turned || (minZ >= z0 && maxZ <= z1)) {
        out.minX = minX;
        out.maxX = maxX;
        return true;
    }
    // The outline cut to the slab: the corners inside it and where the edges cross its two faces.
    bool any = false;
    // The first x sets both bounds, so nothing `out` held before widens the result.
    const auto add = [&](float x) {
        if (!any) out.minX = out.maxX = x;
        out.minX = smaller(out.minX, x);
        out.maxX = larger(out.maxX, x);
        any = true;
    };
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) & 3;
        const float ax = cornerX[i], az = cornerZ[i], bx = cornerX[j], bz = cornerZ[j];
        if (az >= z0 && az <= z1) add(ax);
        // Strict on both sides: an end lying on a face is left to the corner test, and an edge
        // parallel to the faces never divides by zero. From (0, 0) to (2, 4), the face z = 1 is
        // crossed at x = 0.5.
        for (const float face : {z0, z1})
            if ((az < face && bz > face) || (az > face && bz < face)) add(ax + (bx - ax) * ((face - az) / (bz - az)));
    }
    return any;
}

// On false `out` is left as it was. Equal gaps choose y; gaps of -0.5 in x and -0.1 in y do too.
bool touching(const Rect& body, const Rect& box, float distance, PlaneTouch& out) {
    const float gx = gapX(body, box), gy = gapY(body, box);
    if (gx > distance || gy > distance) return false;
    // The axis they are furthest apart on separates them (the shallower one when they overlap).
    out.axis = gx > gy ? 0 : 1;
    // The middle of the shared stretch: 0..2 and 1..5 give 1.5. With a small gap instead, it is
    // the middle of the gap.
    const auto mid = [](float lo0, float hi0, float lo1, float hi1) {
        return (larger(lo0, lo1) + smaller(hi0, hi1)) * 0.5f;
    };
    if (out.axis == 0) {
        // The sums are twice the middles; equal middles give +1.
        out.side = (body.minX + body.maxX) < (box.minX + box.maxX) ? -1.0f : 1.0f;
        out.x = out.side > 0 ? (box.maxX + body.minX) * 0.5f : (box.minX + body.maxX) * 0.5f;
        out.y = mid(body.minY, body.maxY, box.minY, box.maxY);
    } else {
        out.side = (body.minY + body.maxY) < (box.minY + box.maxY) ? -1.0f : 1.0f;
        out.y = out.side > 0 ? (box.maxY + body.minY) * 0.5f : (box.minY + body.maxY) * 0.5f;
        out.x = mid(body.minX, body.maxX, box.minX, box.maxX);
    }
    return true;
}

} // namespace tw
