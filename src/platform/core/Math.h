#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace tw {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Quat = glm::quat;

// Rotation from three angles in degrees: about z first, then x, then y (q = qy * qx * qz). Both ways use
// the trigonometry of PortableMath.h, so every build turns the same angles into the same bits.
Quat eulerDegrees(Vec3 angles);

// The three angles (degrees, each in [0, 360)) that eulerDegrees() turns back into q.
Vec3 toEulerDegrees(const Quat& q);

inline Quat identityRotation() { return Quat(1, 0, 0, 0); }

} // namespace tw
