/*
 * Stores objects in reusable slots, each with a generation that tells an old id from a current
 * one, and raises the error for handles that no longer resolve.
 */
#include "platform/core/Ref.h"

#include "platform/core/SceneObject.h"

namespace tw {

ObjectPool::ObjectPool() = default;

ObjectPool::~ObjectPool() {
    // In slot order, as the objects were made.
    for (auto& s : slots_) s.object.reset();
}

ObjectId ObjectPool::add(std::unique_ptr<SceneObject> object) {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back({});
    }
    slots_[index].object = std::move(object);
    ++live_;
    return {index, slots_[index].generation};
}

// A stale id, or a second removal with the same id, returns early: removing {0, 1} leaves slot 0
// at generation 2, which the old id no longer matches.
void ObjectPool::remove(ObjectId id) {
    if (id.index >= slots_.size() || slots_[id.index].generation != id.generation) return;
    Slot& s = slots_[id.index];
    s.object.reset();
    ++s.generation;
    free_.push_back(id.index);
    --live_;
}

void throwMissing(const char* field, bool wasAssigned, const char* what) {
    std::string f = field ? std::string("'") + field + "'" : std::string("reference");
    if (wasAssigned) throw MissingReference(f + ": the " + what + " it refers to has been destroyed");
    throw MissingReference(f + ": unassigned reference used");
}

} // namespace tw
