#pragma once
// Boxes on the plane as the physics sees them. Every volume is a box turned about y at most and every body
// keeps its depth and its turn, so within the depths a body covers each volume is a rectangle of x and y.
// Only + - * / and comparisons: the same bits on every platform.
#include "platform/core/Math.h"

namespace tw {

struct Rect {
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool operator==(const Rect&) const = default;
};

// A box turned about y: the heights it covers and its outline seen from above.
struct Footprint {
    float minY = 0, maxY = 0;
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0; // bounds of the outline
    bool turned = false;                          // the outline is not the bounds
    float cornerX[4]{}, cornerZ[4]{};             // the outline, corner by corner around it (turned only)

    // The rectangle it covers between depths z0 <= z1; false when it lies wholly in front or behind.
    bool section(float z0, float z1, Rect& out) const;
};

// The box of half sizes `half` whose middle is at `center`, turned by `turn` (about y: its x and z parts
// are taken as 0).
Footprint footprintOf(Vec3 center, Vec3 half, const Quat& turn);

// True when `turn` turns about y only.
bool turnsAboutYOnly(const Quat& turn);

// The gap between two rectangles along each axis (negative where they overlap).
inline float gapX(const Rect& a, const Rect& b) {
    const float l = b.minX - a.maxX, r = a.minX - b.maxX;
    return l > r ? l : r;
}
inline float gapY(const Rect& a, const Rect& b) {
    const float l = b.minY - a.maxY, r = a.minY - b.maxY;
    return l > r ? l : r;
}

// Where a body of rectangle `body` meets `box`, seen from the box: on which axis and side it lies.
struct PlaneTouch {
    int axis = 1;       // 0 x, 1 y
    float side = 1;     // +1: the body lies on the box's + side of that axis
    float x = 0, y = 0; // a point between them
};
// They touch when they are no further apart than `distance` on both axes.
bool touching(const Rect& body, const Rect& box, float distance, PlaneTouch& out);

} // namespace tw
