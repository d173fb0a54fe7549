#pragma once
#include <cstdint>
#include <map>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"

namespace tw {

// The objects whose physics components changed since the last step, by objectKey: at the next step each
// is built again, or dropped once it is gone. The components of a template are never built.
class DirtyObjects {
public:
    // Marks the object of `c` when `c` is one of `Kinds`.
    template <class... Kinds>
    void componentAdded(Component& c) {
        if (!(dynamic_cast<Kinds*>(&c) || ...)) return;
        if (c.object().isTemplate()) return;
        objects_[objectKey(c.object())] = c.object().ref();
    }
    void forget(std::uint64_t key) { objects_.erase(key); }
    void clear() { objects_.clear(); }
    bool empty() const { return objects_.empty(); }
    // `rebuild(object)` for each marked object still there, `drop(key)` for each gone; then none is marked.
    template <class Rebuild, class Drop>
    void flush(Rebuild&& rebuild, Drop&& drop) {
        for (auto& [key, ref] : objects_)
            if (SceneObject* o = ref.get()) rebuild(*o);
            else drop(key);
        objects_.clear();
    }

private:
    std::map<std::uint64_t, ObjectRef> objects_;
};

} // namespace tw
