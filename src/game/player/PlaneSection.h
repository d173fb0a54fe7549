#pragma once
#include <optional>
#include <span>
#include <vector>

namespace tw {

class SceneObject;
class Collider;

// A rectangle in the player's plane (z = 0), axis-aligned.
struct PlaneRect {
    float minX, maxX, minY, maxY;
};

// Where the solid colliders of `object` cut the player's plane: the bounds of that cut, or nothing when
// no solid collider reaches z = 0 (the object passes in front of or behind the player). Spheres and
// capsules count as their bounding boxes.
std::optional<PlaneRect> sectionInPlayerPlane(const SceneObject& object);
// The same from the object's colliders found once (an object keeps its components while it lives).
std::optional<PlaneRect> sectionInPlayerPlane(const SceneObject& object, std::span<const Collider* const> colliders);
std::vector<const Collider*> collidersOf(const SceneObject& object);

} // namespace tw
