/*
 * Boils a step's raw touches down to one per object pair, in id order, and turns them into
 * behaviour calls. Solid pairs are reported at each delivery; trigger pairs are looked up in the
 * sorted list left by the previous delivery, so only new overlaps are reported. That list is the
 * state carried between steps.
 */
#include "platform/physics/ContactEvents.h"

#include <algorithm>

#include "platform/core/BehaviourCalls.h"
#include "platform/data/FieldCodecs.h"

namespace tw {

namespace {
std::pair<std::uint64_t, std::uint64_t> pairKey(const Touch& t) { return {objectKey(*t.a), objectKey(*t.b)}; }
} // namespace

void orderPairs(std::vector<Touch>& touches) {
    for (Touch& t : touches)
        if (objectKey(*t.b) < objectKey(*t.a)) {
            // The normal points from b toward a, so it turns when the two change places.
            std::swap(t.a, t.b);
            t.normal = -t.normal;
        }
    // Only the ids are compared and both sorts are stable, so touches of one pair stay in the
    // order they came and the merge below keeps the first.
    const auto before = [](const Touch& l, const Touch& r) { return pairKey(l) < pairKey(r); };
    // A step has a handful of touches: sorted in place then, without the buffer a stable sort asks for.
    if (touches.size() <= 32) {
        for (std::size_t i = 1; i < touches.size(); ++i)
            for (std::size_t j = i; j > 0 && before(touches[j], touches[j - 1]); --j)
                std::swap(touches[j], touches[j - 1]);
    } else {
        std::stable_sort(touches.begin(), touches.end(), before);
    }
    // Sorting put equal pairs side by side, so one look back finds a repeat: (1,2), (1,2), (1,4),
    // (3,3) leaves two touches.
    std::size_t kept = 0;
    for (const Touch& t : touches) {
        if (t.a == t.b) continue;
        if (kept > 0 && pairKey(touches[kept - 1]) == pairKey(t)) {
            touches[kept - 1].trigger = touches[kept - 1].trigger || t.trigger;
            continue;
        }
        touches[kept++] = t;
    }
    touches.resize(kept);
}

std::vector<Touch> orderedPairs(std::vector<Touch> touches) {
    orderPairs(touches);
    return touches;
}

void ContactEvents::deliver(Engine& engine, std::vector<Touch>& touches) {
    orderPairs(touches);
    nowOverlapping_.clear();
    for (const Touch& t : touches) {
        if (t.trigger) {
            // Noted before the lookup, so a lasting overlap stays known; the touches are sorted,
            // which keeps this list fit for the binary search.
            nowOverlapping_.push_back(pairKey(t));
            if (std::binary_search(overlapping_.begin(), overlapping_.end(), pairKey(t))) continue;
            forEachRunnableBehaviour(engine, *t.a, "onTriggerEnter", [&](Behaviour& b) { b.onTriggerEnter(*t.b); });
            forEachRunnableBehaviour(engine, *t.b, "onTriggerEnter", [&](Behaviour& b) { b.onTriggerEnter(*t.a); });
        } else {
            const Contact forA{t.b, t.point, t.normal};
            const Contact forB{t.a, t.point, -t.normal};
            forEachRunnableBehaviour(engine, *t.a, "onCollisionStay", [&](Behaviour& b) { b.onCollisionStay(forA); });
            forEachRunnableBehaviour(engine, *t.b, "onCollisionStay", [&](Behaviour& b) { b.onCollisionStay(forB); });
        }
    }
    overlapping_.swap(nowOverlapping_); // already sorted
}

float usableMass(Engine& engine, const SceneObject& object, const char* type, float mass) {
    // A NaN mass fails this test too and becomes 1.
    if (mass > 0) return mass;
    engine.log().write("physics: " + object.path() + " " + type + ": mass " + formatNumber(mass) +
                       " is not above 0; using 1");
    return 1;
}

} // namespace tw
