#pragma once
// One step of the one moving body among solid boxes that stand still or are moved by the scene.
#include <span>

#include "platform/physics/PlaneGeometry.h"

namespace tw {

// A solid box in the body's plane during one step: where it was at the last step and how far it moved
// since. One that pushes gives the body its speed where it runs into it.
struct SolidPath {
    Rect from;
    Vec2 move{0};
    bool pushes = false;
};

struct BodyMotion {
    Vec2 center{0};
    Vec2 half{0};
    Vec2 velocity{0};
    bool freeX = true, freeY = true;

    Rect rect() const { return {center.x - half.x, center.x + half.x, center.y - half.y, center.y + half.y}; }
};

// How far a body stops short of a face at `face` it runs into: a few steps of a float there, so it rests
// on a floor without being inside it, as near as the numbers allow.
inline float restGap(float face) { return 1e-6f + (face < 0 ? -face : face) * 4e-7f; }

// Moves `body` by its velocity for `dt` seconds: first out of any box it is inside, then swept along its path
// (so it passes through nothing however far it goes in one step), stopping at each box it meets and losing
// its speed into it, or taking the box's speed when the box pushes it. Boxes are looked at in the order
// given; of two met at the same moment the first counts.
void moveBody(BodyMotion& body, std::span<const SolidPath> solids, float dt);

} // namespace tw
