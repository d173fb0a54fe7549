#pragma once
#include "platform/core/Math.h"

namespace tw {

class SceneObject;

// A touching pair seen from one side: the other object and the touch points.
struct Contact {
    SceneObject* other = nullptr;
    Vec3 point{0};
    Vec3 normal{0}; // points from the other object toward this one
};

struct Contact2D {
    SceneObject* other = nullptr;
};

} // namespace tw
