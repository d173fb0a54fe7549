/*
 * Computes where UI objects lie on the reference canvas and converts points between it and the
 * window. Layout is worked out afresh on each call by recursion from the root down: rectangles are
 * kept unscaled in layout space, and scales collect in a separate mapping that screenRect applies
 * at the end. The window conversions all go through fitView, so they agree on where the bars are.
 */
#include "platform/ui/UiLayout.h"

#include <cmath>

#include "platform/core/SceneObject.h"
#include "platform/ui/Widgets.h"

namespace tw {

namespace {

// x' = scale * x + shift, per axis: how an object's own layout space lands on the canvas.
struct Mapping {
    Vec2 scale{1};
    Vec2 shift{0};
    Vec2 apply(Vec2 p) const { return scale * p + shift; }
    // This mapping after a scale by s about the point p.
    Mapping thenScaledAbout(Vec2 s, Vec2 p) const { return {scale * s, scale * (p - s * p) + shift}; }
};

struct Placed {
    UiRect rect;      // in the parent's layout space
    Mapping toCanvas; // from the object's layout space (the parent's, scaled about the pivot) to the canvas
};

const UiRect kCanvasRect{{0, 0}, {kCanvasWidth, kCanvasHeight}};

// Tells an outermost Canvas from a nested one, which is laid out like any other child.
bool hasCanvasAncestor(const SceneObject& o) {
    for (const SceneObject* p = o.parent(); p; p = p->parent())
        if (p->getComponent<Canvas>()) return true;
    return false;
}

Placed place(const SceneObject& o) {
    // A root or an outermost Canvas covers the full canvas; its own RectTransform and scale are
    // not used.
    if (!o.parent() || (o.getComponent<Canvas>() && !hasCanvasAncestor(o))) return {kCanvasRect, {}};
    const Placed parent = place(*o.parent());
    Placed out{parent.rect, parent.toCanvas};
    const Vec2 scale(o.localScale().x, o.localScale().y);
    Vec2 pivot(0.5f);
    if (const auto* rt = o.getComponent<RectTransform>()) {
        const Vec2 size = parent.rect.size();
        // Anchors are fractions of the parent's unscaled size. Under a full canvas, both anchors
        // at 0.5 with offsets (-100, -50) and (100, 50) give (860, 490) to (1060, 590); scale 2
        // about a pivot of 0.5 then maps this to (760, 440) to (1160, 640).
        out.rect.min = parent.rect.min + rt->anchorMin * size + rt->offsetMin;
        out.rect.max = parent.rect.min + rt->anchorMax * size + rt->offsetMax;
        pivot = rt->pivot;
    }
    const Vec2 pivotPoint = out.rect.min + pivot * out.rect.size();
    out.toCanvas = parent.toCanvas.thenScaledAbout(scale, pivotPoint);
    return out;
}

} // namespace

ViewBox fitView(Vec2 windowSize) {
    if (windowSize.x <= 0 || windowSize.y <= 0) return {};
    constexpr float aspect = kCanvasWidth / kCanvasHeight;
    // Whole units, so that the view and its bars meet on a pixel edge.
    float w = windowSize.x, h = std::round(windowSize.x / aspect);
    // Full width is tried first. A 1600 x 1000 window gives 1600 x 900 at y 50; 2000 x 900 would
    // need height 1125, so it becomes 1600 x 900 at x 200.
    if (h > windowSize.y) {
        h = windowSize.y;
        w = std::round(windowSize.y * aspect);
    }
    return {std::floor((windowSize.x - w) / 2), std::floor((windowSize.y - h) / 2), w, h};
}

Vec2 canvasFromWindow(Vec2 pixel, Vec2 windowSize) {
    const ViewBox v = fitView(windowSize);
    // An empty window has an empty view box, which would mean a division by zero here;
    // windowFromCanvas only multiplies by the box and needs no such test.
    if (v.w <= 0 || v.h <= 0) return {0, 0};
    // y is measured up from the bottom of the view: in a 1600 x 1000 window, pixel (800, 50) is
    // canvas (960, 1080).
    return {(pixel.x - v.x) * kCanvasWidth / v.w, (v.y + v.h - pixel.y) * kCanvasHeight / v.h};
}

Vec2 windowFromCanvas(Vec2 canvas, Vec2 windowSize) {
    const ViewBox v = fitView(windowSize);
    return {v.x + canvas.x * v.w / kCanvasWidth, v.y + v.h - canvas.y * v.h / kCanvasHeight};
}

Vec2 viewFraction(Vec2 pixel, Vec2 windowSize) {
    const ViewBox v = fitView(windowSize);
    if (v.w <= 0 || v.h <= 0) return {0, 0};
    return {(pixel.x - v.x) / v.w, (pixel.y - v.y) / v.h};
}

Canvas* rootCanvasOf(const SceneObject& object) {
    Canvas* found = nullptr;
    // The walk goes on to the root and overwrites, so the outermost Canvas wins; a disabled one
    // counts too.
    for (const SceneObject* o = &object; o; o = o->parent())
        if (auto* c = o->getComponent<Canvas>()) found = c;
    return found;
}

UiRect screenRect(const SceneObject& object) {
    const Placed p = place(object);
    UiRect r{p.toCanvas.apply(p.rect.min), p.toCanvas.apply(p.rect.max)};
    // A negative scale mirrors the rectangle; keep min below max.
    if (r.min.x > r.max.x) std::swap(r.min.x, r.max.x);
    if (r.min.y > r.max.y) std::swap(r.min.y, r.max.y);
    return r;
}

float groupAlpha(const SceneObject& object) {
    float alpha = 1;
    for (const SceneObject* o = &object; o; o = o->parent())
        if (const auto* g = o->getComponent<CanvasGroup>(); g && g->enabled()) alpha *= g->alpha;
    return alpha;
}

std::string pointerBlock(const SceneObject& object) {
    // Tested first, so an inactive world object reports "not on a canvas" rather than "hidden".
    if (!rootCanvasOf(object)) return "not on a canvas";
    if (!object.activeInHierarchy()) return "hidden";
    // The walk starts at the object, so of several blocks the nearest one gives the reason.
    for (const SceneObject* o = &object; o; o = o->parent()) {
        if (const auto* c = o->getComponent<Canvas>(); c && !c->enabled()) return "hidden";
        if (const auto* g = o->getComponent<CanvasGroup>(); g && g->enabled()) {
            if (g->alpha <= 0) return "hidden";
            if (!g->interactable) return "not interactable";
        }
    }
    return "";
}

} // namespace tw
