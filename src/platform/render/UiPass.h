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
class WorldPass;

class UiPass {
public:
    // `hideOnScreenControls` leaves out the on-screen stick and buttons (a keyboard or gamepad is in use).
    // `world` draws the WorldView pictures (none without it); `hovered`, the button under the mouse, is drawn
    // lighter.
    void draw(const Scene& scene, Painter& painter, TextCache& text, ImageCache& images, int width, int height,
              bool hideOnScreenControls, WorldPass* world = nullptr, const SceneObject* hovered = nullptr);

private:
    struct Target {
        Painter& painter;
        TextCache& text;
        ImageCache& images;
        float width, height;
        bool hideControls;
        WorldPass* world;
        const SceneObject* hovered;
    };
    void visit(const SceneObject& o, const Target& t);
    void drawImage(const SceneObject& o, const UiRect& rect, float alpha, const Target& t);
    // One shape of a picture filling `rect` (canvas units).
    void fill(const Target& t, const UiRect& rect, Outline outline, Color tint, Color tint2,
              const std::vector<Vec2>* points, float alpha);
    void roundRect(const Target& t, const UiRect& rect, Color color, float alpha);
    void drawLabel(const SceneObject& o, const UiRect& rect, float alpha, const Target& t);
    void drawWorldView(const SceneObject& o, const UiRect& rect, const Target& t);
    void drawHighlight(const SceneObject& o, const UiRect& rect, float alpha, const Target& t);
    std::vector<ColoredPoint> points_;
};

} // namespace tw
