/*
 * Turns shapes into sorted, projected triangles for the painter. draw() walks the active scene and
 * drawView() one subtree; both empty items_, fill it through collect() and hand it to render(),
 * which sorts, projects, drops what is out of sight and paints. items_ and pixels_ are scratch
 * space shared by both, so one call must finish before the next starts. outline() keeps the local
 * triangles between frames, keyed by shape address and aged by the frame count that draw()
 * advances.
 */
#include "platform/render/WorldPass.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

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

// Frames an outline that no frame drew is kept for.
constexpr std::uint64_t kKeepOutline = 120;

} // namespace

const std::vector<ColoredPoint>& WorldPass::outline(const Shape& s) {
    auto [it, added] = outlines_.try_emplace(&s);
    Kept& k = it->second;
    // Set on a hit as well as on a rebuild, or the sweep in draw() would drop outlines that are
    // still in use.
    k.used = frame_;
    // Another shape may have come at the address of one let go: everything the outline depends on is compared.
    if (!added && k.kind == s.shape && k.size == s.size && k.color == s.color && k.color2 == s.color2 &&
        k.points == s.points)
        return k.triangles;
    k.kind = s.shape;
    k.size = s.size;
    k.color = s.color;
    k.color2 = s.color2;
    // The copy is what the next call compares with; a pointer into the shape would change along
    // with it.
    k.points = s.points;
    k.triangles.clear();
    OutlineSpec spec;
    spec.outline = outlineOf(s.shape);
    spec.min = -s.size * 0.5f;
    spec.max = s.size * 0.5f;
    spec.color = s.color;
    spec.color2 = s.color2;
    spec.points = &s.points;
    spec.segments = 32;
    fillOutline(spec, k.triangles);
    return k.triangles;
}

void WorldPass::collect(const SceneObject& o, const glm::mat4& view) {
    bool placed = false;
    glm::mat4 world{1};
    float depth = 0;
    for (const auto& c : o.components()) {
        const auto* s = dynamic_cast<const Shape*>(c.get());
        if (!s || !s->enabled()) continue;
        // The matrix is worked out at the first enabled shape, so objects without one cost no
        // matrix and several shapes on one object share it.
        if (!placed) {
            world = o.localToWorld();
            // Column 3 of the matrix is the object's origin, so depth is measured there and not at
            // the shape's nearest corner.
            depth = (view * world[3]).z;
            placed = true;
        }
        items_.push_back({s, world, depth, items_.size()});
    }
}

void WorldPass::draw(const Scene& scene, const Camera* camera, Painter& painter, int width, int height) {
    drawn_ = 0;
    // The count goes up before the early return, so sweeps happen without a camera too. An outline
    // last used in frame 120 survives the sweep at 240, where the difference is exactly 120, and
    // goes at 360.
    if (++frame_ % kKeepOutline == 0)
        std::erase_if(outlines_, [&](const auto& entry) { return frame_ - entry.second.used > kKeepOutline; });
    if (!camera || width <= 0 || height <= 0) return;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const glm::mat4 view = camera->view();
    items_.clear();
    // Hidden subtrees (the landscapes not in play) are skipped whole; each object's world matrix is
    // made once and serves both the depth and the projection.
    scene.forEachActive([&](const SceneObject& o) { collect(o, view); });
    render(camera->projection(aspect) * view, camera->nearClip, painter,
           {0, 0, static_cast<float>(width), static_cast<float>(height)});
}

void WorldPass::drawView(const SceneObject& root, Vec3 eye, float fieldOfView, Painter& painter, const SDL_FRect& dst) {
    if (dst.w < 1 || dst.h < 1) return;
    // The view shifts by the eye and does not turn: with eye z -25, an object at z 0 gets depth
    // 25.
    const glm::mat4 view = glm::translate(glm::mat4(1), -eye);
    items_.clear();
    auto visit = [&](auto& self, const SceneObject& o) -> void {
        collect(o, view);
        for (const SceneObject* child : o.children())
            if (child->activeSelf()) self(self, *child);
    };
    visit(visit, root);
    constexpr float kNear = 0.3f;
    const glm::mat4 projection = glm::perspectiveLH_NO(glm::radians(fieldOfView), dst.w / dst.h, kNear, 1000.0f);
    const SDL_Rect clip{static_cast<int>(std::floor(dst.x)), static_cast<int>(std::floor(dst.y)),
                        static_cast<int>(std::ceil(dst.w)), static_cast<int>(std::ceil(dst.h))};
    painter.setClip(&clip);
    const std::size_t counted = drawn_; // only the main picture counts
    render(projection * view, kNear, painter, dst);
    drawn_ = counted;
    painter.setClip(nullptr);
}

void WorldPass::render(const glm::mat4& viewProj, float nearClip, Painter& painter, const SDL_FRect& dst) {
    // The collection order settles ties, since std::sort may swap equal items and overlapping
    // shapes at one depth could flicker.
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        if (a.shape->drawLayer != b.shape->drawLayer) return a.shape->drawLayer < b.shape->drawLayer;
        return a.depth != b.depth ? a.depth > b.depth : a.order < b.order;
    });

    const float w = dst.w, h = dst.h;
    const float left = dst.x, top = dst.y, right = dst.x + dst.w, bottom = dst.y + dst.h;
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
        const std::vector<ColoredPoint>& local = outline(s);
        if (local.empty()) continue;

        const glm::mat4 mvp = viewProj * item.world;
        pixels_.resize(local.size());
        bool behind = false;
        Vec2 lo{1e30f}, hi{-1e30f};
        for (std::size_t i = 0; i < local.size(); ++i) {
            const glm::vec4 clip = mvp * glm::vec4(local[i].pos, 0, 1);
            // Dividing by a w near zero or below would throw the point far off or mirror it, so
            // one such corner drops the whole shape.
            if (clip.w <= 1e-4f) {
                behind = true;
                break;
            }
            // After the division y points up and the visible range is -1 to 1, while pixels run
            // down: in an 800 by 600 target at 0,0 the point 0.5, 0.5 lands at 600, 150.
            const Vec2 p{left + (clip.x / clip.w * 0.5f + 0.5f) * w, top + (0.5f - clip.y / clip.w * 0.5f) * h};
            pixels_[i] = {p, local[i].color};
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        if (behind || hi.x < left || hi.y < top || lo.x > right || lo.y > bottom) continue;
        ++drawn_;
        if (upright(s.shape)) {
            const SDL_FRect r{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
            if (s.shape == ShapeKind::Gradient) painter.verticalGradient(r, s.color, s.color2);
            else painter.rect(r, s.color);
            continue;
        }
        painter.triangles(pixels_);
    }
    // Flushed here, before drawView() takes its clip rectangle away again.
    painter.flush();
}

} // namespace tw
