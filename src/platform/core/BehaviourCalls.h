#pragma once
#include <array>
#include <cstddef>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"

namespace tw {

// Calls `f(behaviour)` for every behaviour of `object` whose hooks run now, guarded as `callback`.
template <class F>
void forEachRunnableBehaviour(Engine& engine, SceneObject& object, const char* callback, F&& f) {
    // Collected first: a callback may add components or hide the object. An object has a few behaviours:
    // they are kept on the stack (the physics calls these for every touch of every step), any further ones
    // in a vector.
    constexpr std::size_t kOnStack = 8;
    std::array<Behaviour*, kOnStack> first{};
    std::vector<Behaviour*> further;
    std::size_t count = 0;
    for (const auto& c : object.components())
        if (Behaviour* b = c->asBehaviour(); b && b->runnable()) {
            if (count < kOnStack) first[count] = b;
            else further.push_back(b);
            ++count;
        }
    for (std::size_t i = 0; i < count; ++i) {
        Behaviour* b = i < kOnStack ? first[i] : further[i - kOnStack];
        if (b->runnable()) engine.guarded(*b, callback, [&] { f(*b); });
    }
}

} // namespace tw
