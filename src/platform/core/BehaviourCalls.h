#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"

namespace tw {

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
