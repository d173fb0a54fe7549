#pragma once
// Trigonometry that gives the same bits on every build: the C libraries' sin, cos, atan2 and the like
// differ in the last bit between the desktop and the browser, and one such bit in a rotation takes a
// replay apart thousands of frames later. These use only + - * / and sqrt, which IEEE 754 rounds the same
// everywhere (the builds turn off fused multiply-add contraction), and are accurate to about 1e-16.
#include "platform/core/Math.h"

namespace tw::pmath {

double sin(double x);
double cos(double x);
double atan(double x);
double atan2(double y, double x);
double asin(double x); // x in [-1, 1]
double acos(double x); // x in [-1, 1]

// glm::angleAxis and glm::slerp on the functions above.
Quat angleAxis(float radians, Vec3 axis);
Quat slerp(const Quat& x, const Quat& y, float a);

} // namespace tw::pmath
