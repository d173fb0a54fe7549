/*
 * Converts between quaternions and angles in degrees, composing three axis rotations one way and
 * reading the angles back out of the rotation matrix the other way.
 */
#include "platform/core/Math.h"

#include <cmath>

#include "platform/core/PortableMath.h"

namespace tw {

Quat eulerDegrees(Vec3 angles) {
    const Quat qx = pmath::angleAxis(glm::radians(angles.x), Vec3(1, 0, 0));
    const Quat qy = pmath::angleAxis(glm::radians(angles.y), Vec3(0, 1, 0));
    const Quat qz = pmath::angleAxis(glm::radians(angles.z), Vec3(0, 0, 1));
    return qy * qx * qz;
}

Vec3 toEulerDegrees(const Quat& qIn) {
    // Rotation matrix of q = qy * qx * qz; m[col][row] in GLM.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // For R = Ry * Rx * Rz: element (row 1, col 2) = -sin(x).
    const float sx = -m[2][1];
    float x, y, z;
    // Near 90 degrees either way, y and z turn about the same axis and both atan2 pairs shrink
    // towards zero; the other branch then puts the whole turn in y and leaves z at 0.
    if (std::abs(sx) < 0.999999f) {
        x = static_cast<float>(pmath::asin(sx));
        y = static_cast<float>(pmath::atan2(m[2][0], m[2][2]));
        z = static_cast<float>(pmath::atan2(m[0][1], m[1][1]));
    } else {
        x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        y = static_cast<float>(pmath::atan2(-m[0][2], m[0][0]));
        z = 0;
    }
    auto wrap = [](float deg) {
        // fmod keeps the sign: -450 becomes -90, then 270.
        deg = std::fmod(deg, 360.0f);
        if (deg < 0) deg += 360.0f;
        return deg;
    };
    return {wrap(glm::degrees(x)), wrap(glm::degrees(y)), wrap(glm::degrees(z))};
}

} // namespace tw
