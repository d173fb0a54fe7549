/*
 * Draws a scene's canvases through the painter. draw() sorts the root canvases and visit() walks
 * each tree parent first, so children cover their parents; within one object the order is image,
 * world view, highlight, label. Rectangles arrive in canvas units with y up, and each drawing step
 * scales them to pixels and flips y. points_ is shared scratch space for triangles, cleared before
 * each use.
 */
#include "platform/render/UiPass.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Scene.h"
#include "platform/render/ImageCache.h"
#include "platform/render/Painter.h"
#include "platform/render/TextCache.h"
#include "platform/render/WorldPass.h"
#include "platform/render/WorldView.h"
#include "platform/ui/OnScreenInput.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/Widgets.h"

namespace tw {

namespace {

Color times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Any other name gives a rectangle, "none" included, so drawImage() and drawHighlight() test a
// sprite's own shape for "none" first.
Outline outlineOf(const std::string& shape) {
    if (shape == "roundrect") return Outline::RoundRect;
    if (shape == "circle") return Outline::Circle;
    if (shape == "ellipse") return Outline::Ellipse;
    if (shape == "polygon") return Outline::Polygon;
    if (shape == "gradient") return Outline::Gradient;
    return Outline::Rect;
}

bool isOnScreenControl(const SceneObject& o) { return o.getComponent<Joystick>() || o.getComponent<TouchButton>(); }

} // namespace

void UiPass::draw(const Scene& scene, Painter& painter, TextCache& text, ImageCache& images, int width, int height,
                  bool hideOnScreenControls, WorldPass* world, const SceneObject* hovered) {
    std::vector<std::pair<int, const SceneObject*>> canvases;
    scene.forEach([&](const SceneObject& o) {
        const Canvas* c = o.getComponent<Canvas>();
        // A nested canvas is not collected, as it is drawn while its root's tree is walked.
        if (c && rootCanvasOf(o) == c) canvases.emplace_back(c->sortOrder, &o);
    });
    // Stable, so equal orders keep scene order: 1, 0, 1 draws the 0 first, then both 1s as they
    // stand in the scene.
    std::stable_sort(canvases.begin(), canvases.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const Target t{painter, text,   images, static_cast<float>(width), static_cast<float>(height), hideOnScreenControls,
                   world,   hovered};
    for (const auto& [order, root] : canvases) {
        const Canvas* c = root->getComponent<Canvas>();
        // visit() looks only at an object's own active flag, so an inactive ancestor above the
        // root has to be caught here.
        if (!root->activeInHierarchy() || !c->enabled()) continue;
        visit(*root, t);
    }
    painter.flush();
}

void UiPass::visit(const SceneObject& o, const Target& t) {
    // Each of these early returns drops the whole subtree, not just this object.
    if (!o.activeSelf()) return;
    if (t.hideControls && isOnScreenControl(o)) return;
    if (auto* group = o.getComponent<CanvasGroup>(); group && group->alpha <= 0) return;
    const bool drawsSomething = o.getComponent<Image>() || o.getComponent<Label>() || o.getComponent<WorldView>();
    // Plain containers skip the alpha and layout work, but their children are still visited.
    if (drawsSomething) {
        const float alpha = groupAlpha(o);
        if (alpha > 0) {
            const UiRect rect = screenRect(o);
            drawImage(o, rect, alpha, t);
            drawWorldView(o, rect, t);
            // Drawn after the image and before the label, so the lightening does not wash over the
            // text.
            if (&o == t.hovered) drawHighlight(o, rect, alpha, t);
            drawLabel(o, rect, alpha, t);
        }
    }
    for (const SceneObject* child : o.children()) visit(*child, t);
}

void UiPass::drawImage(const SceneObject& o, const UiRect& rect, float alpha, const Target& t) {
    for (const Image* image : o.getComponents<Image>()) {
        if (!image->enabled()) continue;
        const Sprite* sprite = image->sprite.sprite;
        const Color tint = sprite ? times(image->color, sprite->color) : image->color;
        const float sx = t.width / kCanvasWidth, sy = t.height / kCanvasHeight;
        if (sprite && !sprite->file.empty()) {
            // The top edge in pixels is the height minus the scaled upper edge: with height 720,
            // sy 0.5 and an upper edge at 1000, it is 720 - 500 = 220.
            const SDL_FRect dst{rect.min.x * sx, t.height - rect.max.y * sy, rect.size().x * sx, rect.size().y * sy};
            Color c = tint;
            c.a *= alpha;
            t.painter.texture(t.images.get(sprite->file), dst, c);
            // An image file takes the place of the sprite's shape and parts.
            continue;
        }
        if (!sprite) {
            fill(t, rect, Outline::Rect, tint, tint, nullptr, alpha);
            continue;
        }
        // With "none" only the parts are drawn.
        if (sprite->shape != "none")
            fill(t, rect, outlineOf(sprite->shape), tint, times(image->color, sprite->color2), &sprite->points, alpha);
        const Vec2 size = rect.size();
        for (const SpritePart& part : sprite->parts) {
            // A part's box holds fractions of the rectangle, lower corner in x, y and upper corner
            // in z, w. In a 200 by 100 rectangle at (10, 10), the box (0.5, 0, 1, 1) covers x 110
            // to 210 and y 10 to 110.
            const UiRect box{rect.min + Vec2(part.box.x, part.box.y) * size,
                             rect.min + Vec2(part.box.z, part.box.w) * size};
            fill(t, box, outlineOf(part.shape), times(image->color, part.color), times(image->color, part.color2),
                 &part.points, alpha);
        }
    }
}

void UiPass::fill(const Target& t, const UiRect& rect, Outline outline, Color tint, Color tint2,
                  const std::vector<Vec2>* points, float alpha) {
    const float sx = t.width / kCanvasWidth, sy = t.height / kCanvasHeight;
    // These two need no triangles: the painter takes them directly as pixel rectangles.
    if (outline == Outline::Rect || outline == Outline::Gradient) {
        const SDL_FRect r{rect.min.x * sx, t.height - rect.max.y * sy, rect.size().x * sx, rect.size().y * sy};
        if (outline == Outline::Gradient) t.painter.verticalGradient(r, tint, tint2, alpha);
        else t.painter.rect(r, tint, alpha);
        return;
    }
    if (outline == Outline::RoundRect) return roundRect(t, rect, tint, alpha);
    OutlineSpec spec;
    spec.outline = outline;
    // Kept y up here, since fillOutline() puts polygon points and a gradient's top by that rule;
    // the finished points are flipped afterwards.
    spec.min = {rect.min.x * sx, rect.min.y * sy};
    spec.max = {rect.max.x * sx, rect.max.y * sy};
    spec.color = tint;
    spec.color2 = tint2;
    spec.points = points;
    spec.segments = 48;
    spec.maxCorner = 40 * sy; // canvas units: big panels keep small corners
    points_.clear();
    fillOutline(spec, points_);
    for (auto& p : points_) p.pos.y = t.height - p.pos.y; // y up → y down
    t.painter.triangles(points_, alpha);
}

// The straight parts as upright rectangles, only the corners as triangles.
void UiPass::roundRect(const Target& t, const UiRect& rect, Color color, float alpha) {
    const float sx = t.width / kCanvasWidth, sy = t.height / kCanvasHeight;
    // Whole pixels, so the pieces meet without seams.
    const float x0 = std::round(rect.min.x * sx), x1 = std::round(rect.max.x * sx);
    const float y0 = std::round(t.height - rect.max.y * sy), y1 = std::round(t.height - rect.min.y * sy);
    // A 200 by 100 pixel panel gets radius 25, or 20 when sy is 0.5 and the cap of 40 canvas units
    // comes to 20 pixels.
    const float r = std::round(std::min({(x1 - x0) * 0.25f, (y1 - y0) * 0.25f, 40 * sy}));
    if (r < 1) return t.painter.rect({x0, y0, x1 - x0, y1 - y0}, color, alpha);
    // A full-height middle and two side strips that stop short of the corners. The pieces do not
    // overlap, so a translucent colour is not blended twice anywhere.
    t.painter.rect({x0 + r, y0, x1 - x0 - 2 * r, y1 - y0}, color, alpha);
    t.painter.rect({x0, y0 + r, r, y1 - y0 - 2 * r}, color, alpha);
    t.painter.rect({x1 - r, y0 + r, r, y1 - y0 - 2 * r}, color, alpha);
    points_.clear();
    // Upper right, upper left, lower left, lower right on screen, matching the quarter turn that
    // starts at c times 90 degrees.
    const Vec2 centres[4] = {{x1 - r, y0 + r}, {x0 + r, y0 + r}, {x0 + r, y1 - r}, {x1 - r, y1 - r}};
    constexpr int kSteps = 8;
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < kSteps; ++i) {
            // Each of the 8 steps spans 11.25 degrees; a1 of one step equals a0 of the next, so
            // the wedges join.
            const float a0 = 1.5707964f * (static_cast<float>(c) + static_cast<float>(i) / kSteps);
            const float a1 = 1.5707964f * (static_cast<float>(c) + static_cast<float>(i + 1) / kSteps);
            // y down: angles turn the other way round.
            points_.push_back({centres[c], color});
            points_.push_back({centres[c] + Vec2(std::cos(a0), -std::sin(a0)) * r, color});
            points_.push_back({centres[c] + Vec2(std::cos(a1), -std::sin(a1)) * r, color});
        }
    t.painter.triangles(points_, alpha);
    t.painter.flush();
}

// The button's own outline once more in translucent white: lighter while the mouse is over it.
void UiPass::drawHighlight(const SceneObject& o, const UiRect& rect, float alpha, const Target& t) {
    constexpr Color kLight{1, 1, 1, 0.28f};
    for (const Image* image : o.getComponents<Image>()) {
        if (!image->enabled()) continue;
        const Sprite* sprite = image->sprite.sprite;
        // A sprite drawn from a file, or with shape "none", has no outline to repeat and gets a
        // rounded rectangle instead.
        const bool own = sprite && sprite->file.empty() && sprite->shape != "none";
        fill(t, rect, own ? outlineOf(sprite->shape) : Outline::RoundRect, kLight, kLight,
             own ? &sprite->points : nullptr, alpha);
        // Only the first enabled image is lightened; further ones would stack more white on the
        // same area.
        return;
    }
}

void UiPass::drawWorldView(const SceneObject& o, const UiRect& rect, const Target& t) {
    const WorldView* view = o.getComponent<WorldView>();
    // The viewed root can go away while the view remains, so it is checked before being
    // dereferenced.
    if (!t.world || !view || !view->enabled() || !view->root.alive()) return;
    const float sx = t.width / kCanvasWidth, sy = t.height / kCanvasHeight;
    // Sends out the interface drawing queued so far, so that the world view lands on top of it.
    t.painter.flush();
    t.world->drawView(*view->root, view->eye, view->fieldOfView, t.painter,
                      {rect.min.x * sx, t.height - rect.max.y * sy, rect.size().x * sx, rect.size().y * sy});
}

void UiPass::drawLabel(const SceneObject& o, const UiRect& rect, float alpha, const Target& t) {
    const Label* label = o.getComponent<Label>();
    if (!label || !label->enabled() || label->text.empty()) return;
    const float sx = t.width / kCanvasWidth, sy = t.height / kCanvasHeight;
    // At least one pixel, however small the picture is.
    const int pixelSize = std::max(1, static_cast<int>(std::lround(label->size * sy)));
    const float boxW = rect.size().x * sx;
    // Text that fits on one line is requested with width 0, so its cache entry does not change
    // when the box is resized.
    const bool wraps = label->text.find('\n') != std::string::npos ||
                       static_cast<float>(t.text.measure(label->text, pixelSize)) > boxW;
    const TextCache::Text text =
        t.text.get(label->text, pixelSize, wraps ? std::max(1, static_cast<int>(boxW)) : 0, label->alignment);
    if (!text.texture) return;
    const float left = rect.min.x * sx, top = t.height - rect.max.y * sy, boxH = rect.size().y * sy;
    // Centred unless told otherwise; text wider than its box then sticks out equally on both
    // sides.
    float x = left + (boxW - static_cast<float>(text.width)) * 0.5f;
    if (label->alignment == "left") x = left;
    else if (label->alignment == "right") x = left + boxW - static_cast<float>(text.width);
    const float y = top + (boxH - static_cast<float>(text.height)) * 0.5f;
    const float tw = static_cast<float>(text.width), th = static_cast<float>(text.height);
    if (label->outline.a > 0) {
        // The letters in the outline's colour, shifted round a circle of about a fifteenth of the text size.
        const float r = std::max(1.0f, std::round(static_cast<float>(pixelSize) / 15.0f));
        Color o = label->outline;
        o.a *= alpha;
        // Eight copies 45 degrees apart. They come before the label's own colour, which then
        // covers their middle and leaves only a rim.
        for (int i = 0; i < 8; ++i) {
            const float a = 0.7853982f * static_cast<float>(i);
            t.painter.texture(text.texture, {x + std::round(std::cos(a) * r), y + std::round(std::sin(a) * r), tw, th},
                              o, text.pixels);
        }
    }
    Color c = label->color;
    c.a *= alpha;
    t.painter.texture(text.texture, {x, y, tw, th}, c, text.pixels);
}

} // namespace tw
