#include "platform/physics/BodyMotion.h"

#include <cstddef>

namespace tw {

namespace {

float& part(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float along(const Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float low(const Rect& r, int axis) { return axis == 0 ? r.minX : r.minY; }
float high(const Rect& r, int axis) { return axis == 0 ? r.maxX : r.maxY; }
bool isFree(const BodyMotion& b, int axis) { return axis == 0 ? b.freeX : b.freeY; }

Rect shifted(const Rect& r, Vec2 d) { return {r.minX + d.x, r.maxX + d.x, r.minY + d.y, r.maxY + d.y}; }
Vec2 scaled(Vec2 v, float k) { return {v.x * k, v.y * k}; }

struct Hit {
    float t = 0;
    int axis = 0;
    float side = 0; // +1: the body meets the box's + face
};

// When, within [0, 1), a body at `c` of half sizes `h` going by `d` meets `box` going by `boxMove`.
bool meet(Vec2 c, Vec2 h, Vec2 d, const Rect& box, Vec2 boxMove, Hit& hit) {
    float enter = 0, exit = 0;
    bool bounded = false;
    hit.axis = -1;
    for (int axis = 0; axis < 2; ++axis) {
        const float lo = low(box, axis) - along(h, axis), hi = high(box, axis) + along(h, axis);
        const float p = along(c, axis), v = along(d, axis) - along(boxMove, axis);
        if (v == 0) {
            if (!(p > lo && p < hi)) return false;
            continue;
        }
        const float t0 = v > 0 ? (lo - p) / v : (hi - p) / v;
        const float t1 = v > 0 ? (hi - p) / v : (lo - p) / v;
        if (!bounded || t0 >= enter) { // the later entry decides; on a tie y
            hit.axis = axis;
            hit.side = v > 0 ? -1.0f : 1.0f;
        }
        if (!bounded) {
            enter = t0;
            exit = t1;
            bounded = true;
            continue;
        }
        if (t0 >= enter) enter = t0;
        if (t1 < exit) exit = t1;
    }
    if (!bounded || !(enter < exit) || enter >= 1 || exit <= 0) return false;
    hit.t = enter < 0 ? 0 : enter;
    return true;
}

// The body's speed on `axis` after it runs into a box going at `boxSpeed`: the box's speed when the body
// was going into it, else its own.
void meetSpeed(BodyMotion& b, int axis, float side, float boxSpeed) {
    float& v = part(b.velocity, axis);
    if ((v - boxSpeed) * side < 0) v = boxSpeed;
}

float speedOf(const SolidPath& s, int axis, float dt) { return s.pushes && dt > 0 ? along(s.move, axis) / dt : 0; }

// Out of every box the body is inside at the start of the step, the shorter way along a free axis.
void leaveBoxes(BodyMotion& b, std::span<const SolidPath> solids, float dt) {
    for (const SolidPath& s : solids) {
        const Rect r = b.rect();
        if (!(gapX(r, s.from) < 0 && gapY(r, s.from) < 0)) continue;
        int axis = -1;
        float shift = 0, side = 0;
        for (int a = 1; a >= 0; --a) {
            if (!isFree(b, a)) continue;
            const float down = low(s.from, a) - high(r, a) - restGap(low(s.from, a)); // to the box's low side
            const float up = high(s.from, a) - low(r, a) + restGap(high(s.from, a));
            const float best = -down < up ? down : up;
            if (axis < 0 || (best < 0 ? -best : best) < (shift < 0 ? -shift : shift)) {
                axis = a;
                shift = best;
                side = best < 0 ? -1.0f : 1.0f;
            }
        }
        if (axis < 0) continue;
        part(b.center, axis) += shift;
        meetSpeed(b, axis, side, speedOf(s, axis, dt));
    }
}

} // namespace

void moveBody(BodyMotion& b, std::span<const SolidPath> solids, float dt) {
    leaveBoxes(b, solids, dt);
    float done = 0; // share of the step gone by
    // Each round ends at the next box met; the speed into it is lost, so a few rounds see any path through.
    for (int round = 0; round < 4 && done < 1; ++round) {
        const float left = 1 - done;
        const Vec2 d = scaled(b.velocity, dt * left);
        Hit best;
        std::size_t which = solids.size();
        for (std::size_t i = 0; i < solids.size(); ++i) {
            const SolidPath& s = solids[i];
            Hit h;
            if (!meet(b.center, b.half, d, shifted(s.from, scaled(s.move, done)), scaled(s.move, left), h)) continue;
            if (!isFree(b, h.axis)) continue;
            if (which == solids.size() || h.t < best.t) {
                best = h;
                which = i;
            }
        }
        if (which == solids.size()) {
            b.center += d;
            return;
        }
        const SolidPath& s = solids[which];
        b.center += scaled(d, best.t);
        const float at = done + left * best.t;
        const Rect box = shifted(s.from, scaled(s.move, at));
        const float face = best.side > 0 ? high(box, best.axis) : low(box, best.axis);
        part(b.center, best.axis) = face + best.side * (along(b.half, best.axis) + restGap(face));
        meetSpeed(b, best.axis, best.side, speedOf(s, best.axis, dt));
        done = at;
    }
}

} // namespace tw
