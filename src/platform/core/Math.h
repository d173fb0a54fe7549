#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace tw {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Quat = glm::quat;

// Rotation from three angles in degrees: about z first, then x, then y (q = qy * qx * qz).
inline Quat eulerDegrees(Vec3 angles) {
    const Quat qx = glm::angleAxis(glm::radians(angles.x), Vec3(1, 0, 0));
    const Quat qy = glm::angleAxis(glm::radians(angles.y), Vec3(0, 1, 0));
    const Quat qz = glm::angleAxis(glm::radians(angles.z), Vec3(0, 0, 1));
    return qy * qx * qz;
}

// The three angles (degrees, each in [0, 360)) that eulerDegrees() turns back into q.
Vec3 toEulerDegrees(const Quat& q);

inline Quat identityRotation() { return Quat(1, 0, 0, 0); }

} // namespace tw
