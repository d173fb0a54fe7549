#pragma once
#include <vector>

#include "platform/render/ShapeGeometry.h"

namespace tw {

class Scene;
class Camera;
class Painter;
class Shape;

// Draws every enabled Shape on an active object through the camera's perspective projection: by layer,
// then far to near.
class WorldPass {
public:
    // Nothing is drawn without a camera.
    void draw(const Scene& scene, const Camera* camera, Painter& painter, int width, int height);
    // Shapes drawn by the last draw() (for tests and benchmarks).
    std::size_t drawnShapes() const { return drawn_; }

private:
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
