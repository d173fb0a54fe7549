#include "platform/physics/ContactEvents.h"

#include <algorithm>

#include "platform/core/BehaviourCalls.h"
#include "platform/data/FieldCodecs.h"

namespace tw {

namespace {
std::pair<std::uint64_t, std::uint64_t> pairKey(const Touch& t) { return {objectKey(*t.a), objectKey(*t.b)}; }
} // namespace

std::vector<Touch> orderedPairs(std::vector<Touch> touches) {
    for (Touch& t : touches)
        if (objectKey(*t.b) < objectKey(*t.a)) {
            std::swap(t.a, t.b);
            t.normal = -t.normal;
        }
    std::stable_sort(touches.begin(), touches.end(),
                     [](const Touch& l, const Touch& r) { return pairKey(l) < pairKey(r); });
    std::vector<Touch> pairs;
    for (const Touch& t : touches) {
        if (t.a == t.b) continue;
        if (!pairs.empty() && pairKey(pairs.back()) == pairKey(t)) {
            pairs.back().trigger = pairs.back().trigger || t.trigger;
            continue;
        }
        pairs.push_back(t);
    }
    return pairs;
}

void ContactEvents::deliver(Engine& engine, std::vector<Touch> touches) {
    std::vector<PairKey> nowOverlapping;
    for (const Touch& t : orderedPairs(std::move(touches))) {
        if (t.trigger) {
            nowOverlapping.push_back(pairKey(t));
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
    overlapping_ = std::move(nowOverlapping); // already sorted
}

float usableMass(Engine& engine, const SceneObject& object, const char* type, float mass) {
    if (mass > 0) return mass;
    engine.log().write("physics: " + object.path() + " " + type + ": mass " + formatNumber(mass) +
                       " is not above 0; using 1");
    return 1;
}

} // namespace tw
