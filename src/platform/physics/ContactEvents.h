#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Contact.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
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

// One touch per pair of distinct objects, the lower id first as `a` (the normal turned with it), in the
// order of the pairs' ids. A pair seen through several volumes counts once: its first touch, a trigger
// when any of them is. orderPairs() does it in place.
void orderPairs(std::vector<Touch>& touches);
std::vector<Touch> orderedPairs(std::vector<Touch> touches);

// Turns each step's touches into behaviour calls: one onCollisionStay per touching pair to both objects;
// for a trigger pair onTriggerEnter to both when it begins to overlap, onTriggerStay in each later step it
// still does, and onTriggerExit when it no longer does. Pairs are delivered in the order of their objects'
// ids, the exits after the rest, so the same run gives the same calls.
class ContactEvents {
public:
    // Orders `touches` as orderPairs() does, then calls the behaviours.
    void deliver(Engine& engine, std::vector<Touch>& touches);
    void clear() { overlapping_.clear(); }

private:
    using PairKey = std::pair<std::uint64_t, std::uint64_t>;
    struct Overlap {
        PairKey key;
        ObjectRef a, b;
    };
    std::vector<Overlap> overlapping_;    // sorted by key
    std::vector<Overlap> nowOverlapping_; // kept for its room
};

// A body's mass as the world uses it: one that is not above 0 is logged (naming the object and `type`)
// and taken as 1.
float usableMass(Engine& engine, const SceneObject& object, const char* type, float mass);

} // namespace tw
