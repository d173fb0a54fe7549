/*
 * Turns the position and rotation of a scene object into view and projection matrices, and chains
 * the two to place a world point on the viewport.
 */
#include "platform/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Scene.h"

namespace tw {

void Camera::describe(Describe<Camera>& d) {
    d.field("fieldOfView", &Camera::fieldOfView).field("near", &Camera::nearClip).field("far", &Camera::farClip);
}

glm::mat4 Camera::view() const {
    const SceneObject& o = object();
    // The object's scale is left out, so scaling it does not stretch the picture.
    const glm::mat4 world = glm::translate(glm::mat4(1), o.position()) * glm::mat4_cast(o.rotation());
    return glm::inverse(world);
}

glm::mat4 Camera::projection(float aspect) const {
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearClip, farClip);
}

Vec3 Camera::worldToViewport(Vec3 world, float aspect) const {
    const glm::vec4 eye = view() * glm::vec4(world, 1);
    const glm::vec4 clip = projection(aspect) * eye;
    // A point level with the camera has w = 0 and cannot be divided, so it gets the viewport's
    // centre.
    if (clip.w == 0) return {0.5f, 0.5f, eye.z};
    return {clip.x / clip.w * 0.5f + 0.5f, clip.y / clip.w * 0.5f + 0.5f, eye.z};
}

Camera* findMainCamera(const Scene& scene) {
    Camera* found = nullptr;
    scene.forEach([&](const SceneObject& o) {
        if (!found && o.activeInHierarchy())
            if (auto* c = o.getComponent<Camera>()) found = c;
    });
    return found;
}

} // namespace tw
