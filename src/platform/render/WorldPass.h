#pragma once
#include <SDL.h>

#include <vector>

#include "platform/render/ShapeGeometry.h"

namespace tw {

class Scene;
class SceneObject;
class Camera;
class Painter;
class Shape;

// Draws every enabled Shape on an active object through the camera's perspective projection: by layer,
// then far to near.
class WorldPass {
public:
    // Nothing is drawn without a camera.
    void draw(const Scene& scene, const Camera* camera, Painter& painter, int width, int height);
    // A small picture of the shapes under `root` (its descendants' active flags count, its own and those
    // above it do not), seen from `eye` along +z, inside `dst` (pixels) and clipped to it.
    void drawView(const SceneObject& root, Vec3 eye, float fieldOfView, Painter& painter, const SDL_FRect& dst);
    // Shapes drawn by the last draw() (for tests and benchmarks).
    std::size_t drawnShapes() const { return drawn_; }

private:
    void collect(const SceneObject& o, const glm::mat4& view);
    void render(const glm::mat4& viewProj, float nearClip, Painter& painter, const SDL_FRect& dst);
    struct Item {
        const Shape* shape;
        glm::mat4 world;
        float depth;
        std::size_t order;
    };
    std::vector<Item> items_;
    std::vector<ColoredPoint> local_;
    std::vector<ColoredPoint> pixels_;
    std::size_t drawn_ = 0;
};

} // namespace tw
