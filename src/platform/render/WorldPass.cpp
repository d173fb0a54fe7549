#include "platform/render/WorldPass.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/Painter.h"
#include "platform/render/Shape.h"

namespace tw {

namespace {

Outline outlineOf(ShapeKind k) {
    switch (k) {
    case ShapeKind::Ellipse: return Outline::Ellipse;
    case ShapeKind::Polygon: return Outline::Polygon;
    case ShapeKind::Gradient: return Outline::Gradient;
    case ShapeKind::Rect: break;
    }
    return Outline::Rect;
}

} // namespace

void WorldPass::draw(const Scene& scene, const Camera* camera, Painter& painter, int width, int height) {
    drawn_ = 0;
    if (!camera || width <= 0 || height <= 0) return;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const glm::mat4 view = camera->view();
    const glm::mat4 viewProj = camera->projection(aspect) * view;
    const float nearClip = camera->nearClip;

    items_.clear();
    std::size_t order = 0;
    // Hidden subtrees (the landscapes not in play) are skipped whole; each object's world matrix is
    // made once and serves both the depth and the projection.
    scene.forEachActive([&](const SceneObject& o) {
        bool placed = false;
        glm::mat4 world{1};
        float depth = 0;
        for (const auto& c : o.components()) {
            const auto* s = dynamic_cast<const Shape*>(c.get());
            if (!s || !s->enabled()) continue;
            if (!placed) {
                world = o.localToWorld();
                depth = (view * world[3]).z;
                placed = true;
            }
            items_.push_back({s, world, depth, order++});
        }
    });
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        if (a.shape->drawLayer != b.shape->drawLayer) return a.shape->drawLayer < b.shape->drawLayer;
        return a.depth != b.depth ? a.depth > b.depth : a.order < b.order;
    });

    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // A rectangle or gradient that the projection left upright (no turn, no shake) is filled as a rectangle.
    auto upright = [&](ShapeKind kind) {
        if (kind != ShapeKind::Rect && kind != ShapeKind::Gradient) return false;
        // fillOutline's quad: lower left, lower right, upper right, lower left, upper right, upper left.
        const Vec2 a = pixels_[0].pos, b = pixels_[1].pos, c = pixels_[2].pos, d = pixels_[5].pos;
        constexpr float e = 0.05f;
        return std::abs(a.y - b.y) < e && std::abs(c.y - d.y) < e && std::abs(a.x - d.x) < e && std::abs(b.x - c.x) < e;
    };
    for (const Item& item : items_) {
        const Shape& s = *item.shape;
        if (item.depth < nearClip) continue;
        local_.clear();
        OutlineSpec spec;
        spec.outline = outlineOf(s.shape);
        spec.min = -s.size * 0.5f;
        spec.max = s.size * 0.5f;
        spec.color = s.color;
        spec.color2 = s.color2;
        spec.points = &s.points;
        spec.segments = 32;
        fillOutline(spec, local_);
        if (local_.empty()) continue;

        const glm::mat4 mvp = viewProj * item.world;
        pixels_.resize(local_.size());
        bool behind = false;
        Vec2 lo{1e30f}, hi{-1e30f};
        for (std::size_t i = 0; i < local_.size(); ++i) {
            const glm::vec4 clip = mvp * glm::vec4(local_[i].pos, 0, 1);
            if (clip.w <= 1e-4f) {
                behind = true;
                break;
            }
            const Vec2 p{(clip.x / clip.w * 0.5f + 0.5f) * w, (0.5f - clip.y / clip.w * 0.5f) * h};
            pixels_[i] = {p, local_[i].color};
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        if (behind || hi.x < 0 || hi.y < 0 || lo.x > w || lo.y > h) continue;
        ++drawn_;
        if (upright(s.shape)) {
            const SDL_FRect r{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
            if (s.shape == ShapeKind::Gradient) painter.verticalGradient(r, s.color, s.color2);
            else painter.rect(r, s.color);
            continue;
        }
        painter.triangles(pixels_);
    }
    painter.flush();
}

} // namespace tw
