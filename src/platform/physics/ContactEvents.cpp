/*
 * Puts a physics step's touches into one order without duplicates and turns them into calls on
 * both objects' behaviours. deliver() must order first: the trigger pairs it notes while walking
 * the touches are then sorted by key too. Binary searches between that list and the last step's
 * tell an enter from a stay and find the exits, after which the new list replaces the old.
 */
#include "platform/physics/ContactEvents.h"

#include <algorithm>

#include "platform/core/BehaviourCalls.h"
#include "platform/core/FieldCodecs.h"

namespace tw {

namespace {
std::pair<std::uint64_t, std::uint64_t> pairKey(const Touch& t) { return {objectKey(*t.a), objectKey(*t.b)}; }
} // namespace

void orderPairs(std::vector<Touch>& touches) {
    for (Touch& t : touches)
        if (objectKey(*t.b) < objectKey(*t.a)) {
            std::swap(t.a, t.b);
            // Turned with the swap: a = 7, b = 3 with normal (0, 1, 0) becomes a = 3, b = 7 with
            // (0, -1, 0).
            t.normal = -t.normal;
        }
    const auto before = [](const Touch& l, const Touch& r) { return pairKey(l) < pairKey(r); };
    // A step has a handful of touches: sorted in place then, without the buffer a stable sort asks for.
    if (touches.size() <= 32) {
        // Swapping on strictly smaller keys alone leaves equal pairs in the order found, so either
        // sort keeps the same first touch.
        for (std::size_t i = 1; i < touches.size(); ++i)
            for (std::size_t j = i; j > 0 && before(touches[j], touches[j - 1]); --j)
                std::swap(touches[j], touches[j - 1]);
    } else {
        std::stable_sort(touches.begin(), touches.end(), before);
    }
    // Equal pairs are neighbours now, so comparing with the last kept one finds duplicates; kept
    // never passes the touch being read.
    std::size_t kept = 0;
    for (const Touch& t : touches) {
        if (t.a == t.b) continue;
        if (kept > 0 && pairKey(touches[kept - 1]) == pairKey(t)) {
            // A pair that touches both solidly and through a trigger gets the trigger calls and no
            // onCollisionStay.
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
    const auto byKey = [](const Overlap& o, const PairKey& k) { return o.key < k; };
    for (const Touch& t : touches) {
        if (t.trigger) {
            const PairKey key = pairKey(t);
            nowOverlapping_.push_back({key, t.a->ref(), t.b->ref()});
            auto it = std::lower_bound(overlapping_.begin(), overlapping_.end(), key, byKey);
            const bool entered = it == overlapping_.end() || it->key != key;
            const char* hook = entered ? "onTriggerEnter" : "onTriggerStay";
            forEachRunnableBehaviour(engine, *t.a, hook,
                                     [&](Behaviour& b) { entered ? b.onTriggerEnter(*t.b) : b.onTriggerStay(*t.b); });
            forEachRunnableBehaviour(engine, *t.b, hook,
                                     [&](Behaviour& b) { entered ? b.onTriggerEnter(*t.a) : b.onTriggerStay(*t.a); });
        } else {
            const Contact forA{t.b, t.point, t.normal};
            // Each side gets the normal that points toward itself.
            const Contact forB{t.a, t.point, -t.normal};
            forEachRunnableBehaviour(engine, *t.a, "onCollisionStay", [&](Behaviour& b) { b.onCollisionStay(forA); });
            forEachRunnableBehaviour(engine, *t.b, "onCollisionStay", [&](Behaviour& b) { b.onCollisionStay(forB); });
        }
    }
    // The pairs that overlapped in the last step and no longer do (both objects still there).
    for (const Overlap& o : overlapping_) {
        auto it = std::lower_bound(nowOverlapping_.begin(), nowOverlapping_.end(), o.key, byKey);
        if (it != nowOverlapping_.end() && it->key == o.key) continue;
        SceneObject* a = o.a.get();
        SceneObject* b = o.b.get();
        // With one object gone, the one left gets no exit call either.
        if (!a || !b) continue;
        forEachRunnableBehaviour(engine, *a, "onTriggerExit", [&](Behaviour& h) { h.onTriggerExit(*b); });
        forEachRunnableBehaviour(engine, *b, "onTriggerExit", [&](Behaviour& h) { h.onTriggerExit(*a); });
    }
    overlapping_.swap(nowOverlapping_); // already sorted
}

float usableMass(Engine& engine, const SceneObject& object, const char* type, float mass) {
    // NaN fails this test too and becomes 1.
    if (mass > 0) return mass;
    engine.log().write("physics: " + object.path() + " " + type + ": mass " + formatNumber(mass) +
                       " is not above 0; using 1");
    return 1;
}

} // namespace tw
