#include "game/player/PlaneSection.h"

#include <algorithm>
#include <array>

#include "platform/core/SceneObject.h"
#include "platform/physics/Colliders.h"

namespace tw {
namespace {

Vec3 localHalfExtent(const ShapeSpec& s) {
    switch (s.kind) {
    case ShapeSpec::Kind::Box: return s.size * 0.5f;
    case ShapeSpec::Kind::Sphere: return Vec3(s.radius);
    case ShapeSpec::Kind::Capsule: return {s.radius, std::max(s.radius, s.height * 0.5f), s.radius};
    }
    return Vec3(0);
}

// Grows `rect` by the points where the edges of one box (corners in world space) meet z = 0.
void addBoxCut(const std::array<Vec3, 8>& c, std::optional<PlaneRect>& rect) {
    auto add = [&](float x, float y) {
        if (!rect) rect = PlaneRect{x, x, y, y};
        rect->minX = std::min(rect->minX, x);
        rect->maxX = std::max(rect->maxX, x);
        rect->minY = std::min(rect->minY, y);
        rect->maxY = std::max(rect->maxY, y);
    };
    // Corner i has bit 0 for +x, bit 1 for +y, bit 2 for +z; an edge joins corners one bit apart.
    for (int i = 0; i < 8; ++i) {
        if (c[i].z == 0) add(c[i].x, c[i].y);
        for (int bit = 1; bit < 8; bit <<= 1) {
            const int j = i | bit;
            if (j == i) continue;
            const Vec3& a = c[i];
            const Vec3& b = c[j];
            if ((a.z < 0 && b.z > 0) || (a.z > 0 && b.z < 0)) {
                const float t = a.z / (a.z - b.z);
                add(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
            }
        }
    }
}

} // namespace

std::vector<const Collider*> collidersOf(const SceneObject& object) {
    std::vector<const Collider*> out;
    for (const auto& component : object.components())
        if (const auto* collider = dynamic_cast<const Collider*>(component.get())) out.push_back(collider);
    return out;
}

std::optional<PlaneRect> sectionInPlayerPlane(const SceneObject& object) {
    return sectionInPlayerPlane(object, collidersOf(object));
}

std::optional<PlaneRect> sectionInPlayerPlane(const SceneObject& object, std::span<const Collider* const> colliders) {
    std::optional<PlaneRect> rect;
    bool haveMatrix = false;
    glm::mat4 world(1);
    for (const Collider* collider : colliders) {
        if (collider->isTrigger || !collider->enabled()) continue;
        if (!haveMatrix) {
            world = object.localToWorld();
            haveMatrix = true;
        }
        const Vec3 h = localHalfExtent(collider->shape());
        const Vec3 c = collider->center;
        // world * (x, y, z, 1) is (m0 x + m1 y) + (m2 z + m3) column by column: each product is taken once for
        // the two values of its axis and the sums in that order, the same numbers as eight full products.
        const Vec3 m0(world[0]), m1(world[1]), m2(world[2]), m3(world[3]);
        const Vec3 alongX[2] = {m0 * (c.x + -h.x), m0 * (c.x + h.x)};
        const Vec3 alongY[2] = {m1 * (c.y + -h.y), m1 * (c.y + h.y)};
        const Vec3 alongZ[2] = {m2 * (c.z + -h.z) + m3, m2 * (c.z + h.z) + m3};
        std::array<Vec3, 8> corners;
        for (int i = 0; i < 8; ++i) corners[i] = (alongX[i & 1] + alongY[(i >> 1) & 1]) + alongZ[(i >> 2) & 1];
        addBoxCut(corners, rect);
    }
    return rect;
}

} // namespace tw
