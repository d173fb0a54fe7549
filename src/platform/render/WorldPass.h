#pragma once
#include <SDL.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/render/Shape.h"
#include "platform/render/ShapeGeometry.h"

namespace tw {

class Scene;
class SceneObject;
class Camera;
class Painter;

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
    // The triangles of a shape's outline in its own plane (empty: nothing to draw).
    const std::vector<ColoredPoint>& outline(const Shape& s);
    std::vector<Item> items_;
    std::vector<ColoredPoint> pixels_;
    std::size_t drawn_ = 0;
    // Outlines kept while their shape stays as it was, so that ellipses and polygons are not worked out
    // again every frame; one that no frame used for a while is let go.
    struct Kept {
        ShapeKind kind;
        Vec2 size;
        Color color, color2;
        std::vector<Vec2> points;
        std::vector<ColoredPoint> triangles;
        std::uint64_t used = 0;
    };
    std::unordered_map<const Shape*, Kept> outlines_;
    std::uint64_t frame_ = 0;
};

} // namespace tw
