#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/Contact.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/physics/DirtyObjects.h"

namespace tw {

// Two objects found touching in one physics step.
struct Touch {
    SceneObject* a = nullptr;
    SceneObject* b = nullptr;
    bool trigger = false; // one of the two volumes is a trigger
    Vec3 point{0};
    Vec3 normal{0}; // from b toward a
};

// Turns each step's touches into behaviour calls: one onCollisionStay per touching pair to both objects,
// and onTriggerEnter to both objects when a trigger pair begins to overlap (again only after it separated).
// Pairs are delivered in the order of their objects' ids, so the same run gives the same calls.
class ContactEvents {
public:
    void deliver(Engine& engine, std::vector<Touch> touches);
    void clear() { overlapping_.clear(); }
    std::size_t overlappingTriggerPairs() const { return overlapping_.size(); }

private:
    using PairKey = std::pair<std::uint64_t, std::uint64_t>;
    std::vector<PairKey> overlapping_; // sorted
};

// Calls `f(behaviour)` for every behaviour of `object` whose hooks run now, guarded as `callback`.
template <class F>
void forEachRunnableBehaviour(Engine& engine, SceneObject& object, const char* callback, F&& f) {
    // Collected first: a callback may add components or hide the object.
    std::vector<Behaviour*> targets;
    for (const auto& c : object.components())
        if (Behaviour* b = c->asBehaviour(); b && b->runnable()) targets.push_back(b);
    for (Behaviour* b : targets)
        if (b->runnable()) engine.guarded(*b, callback, [&] { f(*b); });
}

} // namespace tw
