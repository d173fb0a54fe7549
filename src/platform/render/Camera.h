#pragma once
#include "platform/core/Component.h"
#include "platform/core/Describe.h"
#include "platform/core/Math.h"

namespace tw {

class Scene;

// A perspective camera on its object: it looks along the object's own +z with its own +y up, so an
// unturned camera sees x to the right, y up and greater z farther away.
class Camera : public Component {
public:
    float fieldOfView = 60; // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000;

    static void describe(Describe<Camera>& d);

    // World → camera space (x right, y up, z forward), from the object's world position and rotation.
    glm::mat4 view() const;
    // Camera space → clip space for a viewport of width / height `aspect` (depth −1 at near, 1 at far).
    glm::mat4 projection(float aspect) const;
    // A world point on the viewport: x and y from 0 to 1 (left to right, bottom to top), z the distance
    // in front of the camera (negative behind it).
    Vec3 worldToViewport(Vec3 world, float aspect) const;
};

// The first camera of the scene on an active object, or null.
Camera* findMainCamera(const Scene& scene);

} // namespace tw
