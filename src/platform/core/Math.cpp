#include "platform/core/Math.h"

#include <cmath>

#include "platform/core/PortableMath.h"

namespace tw {

namespace {

// The turn by `degrees` about `axis`; `none` is the turn by +0 about it, worked out once: most turns are
// about one axis, and copies are mostly placed unturned. (-0 turns to other zeros than +0: worked out.)
Quat turnAbout(float degrees, Vec3 axis, const Quat& none) {
    if (degrees == 0 && !std::signbit(degrees)) return none;
    return pmath::angleAxis(glm::radians(degrees), axis);
}

} // namespace

Quat eulerDegrees(Vec3 angles) {
    static const Quat noneX = pmath::angleAxis(glm::radians(0.f), Vec3(1, 0, 0));
    static const Quat noneY = pmath::angleAxis(glm::radians(0.f), Vec3(0, 1, 0));
    static const Quat noneZ = pmath::angleAxis(glm::radians(0.f), Vec3(0, 0, 1));
    const Quat qx = turnAbout(angles.x, Vec3(1, 0, 0), noneX);
    const Quat qy = turnAbout(angles.y, Vec3(0, 1, 0), noneY);
    const Quat qz = turnAbout(angles.z, Vec3(0, 0, 1), noneZ);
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
