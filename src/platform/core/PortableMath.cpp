/*
 * Computes sine, cosine and their inverses from short power series, and builds quaternion
 * rotations on top. sin and cos first bring the angle down to a small remainder plus a quadrant,
 * then pick the kernel and sign for that quadrant. atan shrinks its argument in a similar way,
 * atan2 adds the quadrant, and asin and acos go through atan2. No state is kept between calls.
 */
#include "platform/core/PortableMath.h"

#include <cmath>
#include <limits>

namespace tw::pmath {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = 1.57079632679489661923;
// pi/2 in two parts: the first has 33 significant bits, so n * part1 is exact for |n| < 2^20.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi1Tail = 6.07710050650619224932e-11;

// Taylor series on |r| <= pi/4: the terms fall below 1e-19 by the 10th.
double sinKernel(double r) {
    const double r2 = r * r;
    double term = r, sum = r;
    for (int k = 1; k <= 10; ++k) {
        // Each term comes from the one before: k = 1 divides by 2 * 3 = 6, k = 2 by another 4 * 5
        // = 20, which gives r^5 / 120.
        term = -term * r2 / static_cast<double>((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}

double cosKernel(double r) {
    const double r2 = r * r;
    double term = 1, sum = 1;
    for (int k = 1; k <= 10; ++k) {
        term = -term * r2 / static_cast<double>((2 * k - 1) * (2 * k));
        sum += term;
    }
    return sum;
}

// x = n * pi/2 + r with |r| <= pi/4 (about), n taken modulo 4.
double reduce(double x, int& quadrant) {
    const double n = std::nearbyint(x / kHalfPi);
    // The remainder is taken while n is still a double, since a large n would not fit an int. fmod
    // keeps the sign, so n = -1 gives -1 and then quadrant 3.
    quadrant = static_cast<int>(std::fmod(n, 4.0));
    if (quadrant < 0) quadrant += 4;
    // The large part goes first and cancels most of x; the tail then accounts for the low bits of
    // pi/2 that the first part lacks.
    return (x - n * kHalfPi1) - n * kHalfPi1Tail;
}

// atan on [0, tan(pi/8)]: the series converges by a factor of at least 0.1716 a term.
double atanKernel(double x) {
    const double x2 = x * x;
    double power = x, sum = x;
    for (int k = 1; k <= 24; ++k) {
        power = -power * x2;
        sum += power / static_cast<double>(2 * k + 1);
    }
    return sum;
}

} // namespace

double sin(double x) {
    if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
    int q = 0;
    const double r = reduce(x, q);
    switch (q) {
    case 0: return sinKernel(r);
    case 1: return cosKernel(r);
    case 2: return -sinKernel(r);
    default: return -cosKernel(r);
    }
}

double cos(double x) {
    if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
    int q = 0;
    const double r = reduce(x, q);
    switch (q) {
    case 0: return cosKernel(r);
    case 1: return -sinKernel(r);
    case 2: return -cosKernel(r);
    default: return sinKernel(r);
    }
}

double atan(double x) {
    if (std::isnan(x)) return x;
    const bool negative = std::signbit(x);
    double a = std::abs(x);
    double base = 0;
    if (a > 1) {
        a = 1 / a; // atan(a) = pi/2 - atan(1/a)
        base = kHalfPi;
    }
    constexpr double kTanEighthPi = 0.41421356237309504880;
    double r;
    // atan(a) = pi/4 + atan((a - 1) / (a + 1)) brings (0.414, 1] to (-0.414, 0]; the series is
    // odd, so a negative argument works as well.
    if (a > kTanEighthPi) r = kPi / 4 + atanKernel((a - 1) / (a + 1));
    else r = atanKernel(a);
    if (base != 0) r = base - r;
    return negative ? -r : r;
}

double atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<double>::quiet_NaN();
    if (x == 0 && y == 0) return std::signbit(x) ? std::copysign(kPi, y) : y;
    if (x == 0) return y > 0 ? kHalfPi : -kHalfPi;
    if (std::isinf(x) || std::isinf(y)) {
        if (std::isinf(x) && std::isinf(y)) return std::copysign(x > 0 ? kPi / 4 : 3 * kPi / 4, y);
        if (std::isinf(y)) return y > 0 ? kHalfPi : -kHalfPi;
        return x > 0 ? std::copysign(0.0, y) : std::copysign(kPi, y);
    }
    // The quotient cannot tell opposite quadrants apart, so a negative x shifts the result by pi:
    // y = 1, x = -1 gives -pi/4 + pi = 3pi/4.
    const double a = atan(y / x);
    if (x > 0) return a;
    return std::signbit(y) ? a - kPi : a + kPi;
}

double asin(double x) {
    // Written as a negated range test so that NaN is caught too.
    if (!(x >= -1 && x <= 1)) return std::numeric_limits<double>::quiet_NaN();
    return atan2(x, std::sqrt((1 - x) * (1 + x)));
}

double acos(double x) {
    if (!(x >= -1 && x <= 1)) return std::numeric_limits<double>::quiet_NaN();
    return atan2(std::sqrt((1 - x) * (1 + x)), x);
}

Quat angleAxis(float radians, Vec3 axis) {
    const double half = static_cast<double>(radians) * 0.5;
    const float s = static_cast<float>(sin(half));
    return Quat(static_cast<float>(cos(half)), axis.x * s, axis.y * s, axis.z * s);
}

Quat slerp(const Quat& x, const Quat& yIn, float a) {
    // As glm::slerp: the shorter way round, and a straight mix when the two are nearly the same.
    Quat y = yIn;
    float cosTheta = glm::dot(x, y);
    if (cosTheta < 0) {
        y = -y;
        cosTheta = -cosTheta;
    }
    // Close to 1 the angle and its sine go to zero, and the division by sa below would lose its
    // meaning.
    if (cosTheta > 1 - std::numeric_limits<float>::epsilon())
        return Quat(glm::mix(x.w, y.w, a), glm::mix(x.x, y.x, a), glm::mix(x.y, y.y, a), glm::mix(x.z, y.z, a));
    const double angle = acos(static_cast<double>(cosTheta));
    const float sa = static_cast<float>(sin(angle));
    const float s0 = static_cast<float>(sin((1.0 - a) * angle));
    const float s1 = static_cast<float>(sin(static_cast<double>(a) * angle));
    return (s0 * x + s1 * y) / sa;
}

} // namespace tw::pmath
