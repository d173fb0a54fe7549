#pragma once
#include <vector>

#include "platform/render/ShapeGeometry.h"

namespace tw {

class Scene;
class SceneObject;
class Painter;
class TextCache;
class ImageCache;
struct UiRect;

// Draws the canvases over the world: by sortOrder, then scene order; inside a canvas in hierarchy order,
// each object's image under its label, faded by the canvas groups above it.
class UiPass {
public:
    // `hideOnScreenControls` leaves out the on-screen stick and buttons (a keyboard or gamepad is in use).
    void draw(const Scene& scene, Painter& painter, TextCache& text, ImageCache& images, int width, int height,
              bool hideOnScreenControls);

private:
    struct Target {
        Painter& painter;
        TextCache& text;
        ImageCache& images;
        float width, height;
        bool hideControls;
    };
    void visit(const SceneObject& o, const Target& t);
    void drawImage(const SceneObject& o, const UiRect& rect, float alpha, const Target& t);
    void roundRect(const Target& t, const UiRect& rect, Color color, float alpha);
    void drawLabel(const SceneObject& o, const UiRect& rect, float alpha, const Target& t);
    std::vector<ColoredPoint> points_;
};

} // namespace tw
