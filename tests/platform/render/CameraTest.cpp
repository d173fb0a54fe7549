#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/Types.h"

using namespace tw;

namespace {
struct CameraFixture : ::testing::Test {
    Engine engine{{.echoLog = false}};
    SceneObject* object = nullptr;
    Camera* camera = nullptr;
    CameraFixture() {
        registerRenderTypes(engine.registry());
        object = &engine.scene().createObject("Main Camera");
        object->setPosition({0, 0, -10});
        camera = &engine.scene().addComponent<Camera>(*object);
    }
};
} // namespace

TEST_F(CameraFixture, ProjectsTheWorldSeenAlongItsOwnPlusZ) {
    camera->fieldOfView = 90;
    const float aspect = 16.0f / 9;
    // Straight ahead: the middle of the viewport, 10 units away.
    const Vec3 centre = camera->worldToViewport({0, 0, 0}, aspect);
    EXPECT_NEAR(centre.x, 0.5f, 1e-6);
    EXPECT_NEAR(centre.y, 0.5f, 1e-6);
    EXPECT_NEAR(centre.z, 10, 1e-5);
    // A 90° vertical view shows ±10 units of height at a distance of 10; x runs right, y up.
    const Vec3 top = camera->worldToViewport({0, 10, 0}, aspect);
    EXPECT_NEAR(top.y, 1, 1e-5);
    const Vec3 right = camera->worldToViewport({10 * aspect, 0, 0}, aspect);
    EXPECT_NEAR(right.x, 1, 1e-5);
    // Farther things of the same offset sit nearer the middle.
    EXPECT_LT(camera->worldToViewport({0, 10, 20}, aspect).y, top.y);
    // Behind the camera: negative distance.
    EXPECT_LT(camera->worldToViewport({0, 0, -20}, aspect).z, 0);
    // Near and far planes map to depth −1 and 1.
    const glm::vec4 n = camera->projection(aspect) * glm::vec4(0, 0, camera->nearClip, 1);
    const glm::vec4 f = camera->projection(aspect) * glm::vec4(0, 0, camera->farClip, 1);
    EXPECT_NEAR(n.z / n.w, -1, 1e-4);
    EXPECT_NEAR(f.z / f.w, 1, 1e-3);
}

TEST_F(CameraFixture, ItsLocalRotationTurnsWhatItSees) {
    // Turned 90° about y, it looks along world +x.
    object->setLocalRotation(eulerDegrees({0, 90, 0}));
    const Vec3 ahead = camera->worldToViewport({10, 0, -10}, 1);
    EXPECT_NEAR(ahead.x, 0.5f, 1e-5);
    EXPECT_NEAR(ahead.z, 10, 1e-4);
    // A small turn about its own y moves the picture sideways: the shake's effect.
    object->setLocalRotation(eulerDegrees({0, 1, 0}));
    EXPECT_LT(camera->worldToViewport({0, 0, 0}, 1).x, 0.5f);
    EXPECT_EQ(findMainCamera(engine.scene()), camera);
    object->setActive(false);
    EXPECT_EQ(findMainCamera(engine.scene()), nullptr);
}
