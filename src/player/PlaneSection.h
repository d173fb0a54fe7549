#pragma once
#include <optional>

namespace tw {

class SceneObject;

// A rectangle in the player's plane (z = 0), axis-aligned.
struct PlaneRect {
    float minX, maxX, minY, maxY;
};

// Where the solid colliders of `object` cut the player's plane: the bounds of that cut, or nothing when
// no solid collider reaches z = 0 (the object passes in front of or behind the player). Spheres and
// capsules count as their bounding boxes.
std::optional<PlaneRect> sectionInPlayerPlane(const SceneObject& object);

} // namespace tw
