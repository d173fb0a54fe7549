#include "platform/physics/ContactEvents.h"

#include <algorithm>

namespace tw {

std::uint64_t objectKey(const SceneObject& object) {
    return (static_cast<std::uint64_t>(object.id().index) << 32) | object.id().generation;
}

void ContactEvents::deliver(Engine& engine, std::vector<Touch> touches) {
    // One entry per pair of objects, the lower id first; a pair seen through several volumes counts once.
    for (Touch& t : touches)
        if (objectKey(*t.b) < objectKey(*t.a)) {
            std::swap(t.a, t.b);
            t.normal = -t.normal;
        }
    auto key = [](const Touch& t) { return PairKey{objectKey(*t.a), objectKey(*t.b)}; };
    std::stable_sort(touches.begin(), touches.end(),
                     [&](const Touch& l, const Touch& r) { return key(l) < key(r); });
    std::vector<Touch> pairs;
    for (const Touch& t : touches) {
        if (t.a == t.b) continue;
        if (!pairs.empty() && key(pairs.back()) == key(t)) {
            pairs.back().trigger = pairs.back().trigger || t.trigger;
            continue;
        }
        pairs.push_back(t);
    }

    std::vector<PairKey> nowOverlapping;
    for (const Touch& t : pairs) {
        if (t.trigger) {
            nowOverlapping.push_back(key(t));
            if (std::binary_search(overlapping_.begin(), overlapping_.end(), key(t))) continue;
            forEachRunnableBehaviour(engine, *t.a, "onTriggerEnter", [&](Behaviour& b) { b.onTriggerEnter(*t.b); });
            forEachRunnableBehaviour(engine, *t.b, "onTriggerEnter", [&](Behaviour& b) { b.onTriggerEnter(*t.a); });
        } else {
            const Contact forA{t.b, t.point, t.normal};
            const Contact forB{t.a, t.point, -t.normal};
            forEachRunnableBehaviour(engine, *t.a, "onCollisionStay", [&](Behaviour& b) { b.onCollisionStay(forA); });
            forEachRunnableBehaviour(engine, *t.b, "onCollisionStay", [&](Behaviour& b) { b.onCollisionStay(forB); });
        }
    }
    overlapping_ = std::move(nowOverlapping); // already sorted
}

} // namespace tw
