/*
 * Holds the pmath functions against the C library and glm: sweeps over ordinary arguments, then
 * the special values of atan2 and its neighbours, then rotations in single precision. The sweeps
 * allow a few rounding errors, while the edge cases also compare the sign of zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "platform/core/PortableMath.h"

using namespace tw;

namespace {

// Within a few units in the last place of the C library's double result.
void expectNear(double got, double want, const char* what, double x) {
    // About 8.9e-16 for results up to 1 in size, growing in proportion above that. The floor of 1
    // matters near the zeros of sine, where a purely relative bound would shrink to almost
    // nothing.
    const double tolerance = 4 * std::numeric_limits<double>::epsilon() * std::max(1.0, std::abs(want));
    EXPECT_NEAR(got, want, tolerance) << what << "(" << x << ")";
}

} // namespace

TEST(PortableMath, AgreesWithTheCLibraryOverTheRangesTheGameUses) {
    for (double x = -1000.0; x <= 1000.0; x += 0.37) {
        expectNear(pmath::sin(x), std::sin(x), "sin", x);
        expectNear(pmath::cos(x), std::cos(x), "cos", x);
        expectNear(pmath::atan(x), std::atan(x), "atan", x);
    }
    // A step of 1/1024 is exact in binary, so the loop lands on -1, 0 and 1 themselves, the ends
    // of the domain included.
    for (double x = -1.0; x <= 1.0; x += 1.0 / 1024) {
        expectNear(pmath::asin(x), std::asin(x), "asin", x);
        expectNear(pmath::acos(x), std::acos(x), "acos", x);
    }
    // Runs a little past ±π, so the points cover all four quadrants and cross the jump of atan2 on
    // the negative x axis. A failure prints the angle, not y and x.
    for (double a = -3.2; a <= 3.2; a += 0.05) {
        const double y = std::sin(a) * 3, x = std::cos(a) * 3;
        expectNear(pmath::atan2(y, x), std::atan2(y, x), "atan2", a);
    }
}

TEST(PortableMath, EdgesAsTheCLibraryHasThem) {
    struct Case {
        double y, x, want;
    };
    const double pi = std::numbers::pi, inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0.0, 1.0, 0.0}, {-0.0, 1.0, -0.0},  {0.0, -1.0, pi},         {-0.0, -1.0, -pi},
        {0.0, -0.0, pi}, {1.0, 0.0, pi / 2}, {-1.0, 0.0, -pi / 2},    {1.0, -inf, pi},
        {1.0, inf, 0.0}, {inf, 1.0, pi / 2}, {inf, -inf, 3 * pi / 4}, {-inf, inf, -pi / 4},
    };
    for (const Case& c : cases) {
        const double got = pmath::atan2(c.y, c.x);
        EXPECT_DOUBLE_EQ(got, c.want) << "atan2(" << c.y << ", " << c.x << ")";
        // 0.0 and -0.0 compare equal, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(got), std::signbit(c.want)) << "atan2(" << c.y << ", " << c.x << ")";
    }
    EXPECT_TRUE(std::isnan(pmath::sin(inf)));
    EXPECT_TRUE(std::isnan(pmath::asin(1.5)));
    EXPECT_EQ(pmath::sin(0.0), 0.0);
    EXPECT_EQ(pmath::cos(0.0), 1.0);
}

TEST(PortableMath, RotationsMatchGlmToFloatPrecision) {
    for (float deg = -720; deg <= 720; deg += 7.5f) {
        const Quat mine = pmath::angleAxis(glm::radians(deg), Vec3(0, 0, 1));
        const Quat glms = glm::angleAxis(glm::radians(deg), Vec3(0, 0, 1));
        // Comparing the components also fixes the overall sign, since q and -q are the same
        // rotation but differ here.
        EXPECT_NEAR(mine.w, glms.w, 2e-7f) << deg;
        EXPECT_NEAR(mine.z, glms.z, 2e-7f) << deg;
        const Quat other = eulerDegrees({10, 20, 30});
        const Quat a = pmath::slerp(mine, other, 0.3f), b = glm::slerp(glms, other, 0.3f);
        // The dot product of two unit quaternions is 1 only when they are equal.
        EXPECT_NEAR(glm::dot(a, b), 1.0f, 1e-6f) << deg;
    }
    // Nearly the same rotations mix instead of dividing by a vanishing sine.
    const Quat q = eulerDegrees({0, 0, 45});
    const Quat m = pmath::slerp(q, q, 0.5f);
    EXPECT_NEAR(glm::dot(m, q), 1.0f, 1e-6f);
}
