/*
 * Turns queued pointer events into callbacks on canvas objects. pointerDown, pointerMove and
 * pointerUp queue them; pointerPhase swaps the queue out and hands each event to down, move or up
 * in order. down finds the handler through hitAt and handlerAt and records it in presses_; move
 * and up look that record up by pointer, so a drag or release follows the press and not the
 * position. The script calls click, press and release check reachability first, then use the same
 * queue.
 */
#include "platform/ui/PointerRouter.h"

#include <algorithm>
#include <limits>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "platform/core/Engine.h"
#include "platform/ui/OnScreenControls.h"
#include "platform/ui/PressGuard.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/Widgets.h"

namespace tw {

namespace {

bool isRaycastTarget(const SceneObject& o) {
    const auto* img = o.getComponent<Image>();
    return img && img->enabled() && img->raycastTarget;
}

// Every raycast target the pointer can reach, depth-first in hierarchy order (a later one is on top).
template <class F>
void eachTarget(SceneObject& o, F&& f) {
    // Each of these returns skips the whole subtree, so a child cannot be reached through a hidden
    // parent, a disabled canvas or a CanvasGroup that is transparent or not interactable.
    if (!o.activeSelf()) return;
    if (const auto* c = o.getComponent<Canvas>(); c && !c->enabled()) return;
    if (const auto* g = o.getComponent<CanvasGroup>(); g && g->enabled() && (g->alpha <= 0 || !g->interactable)) return;
    if (isRaycastTarget(o)) f(o);
    for (SceneObject* child : o.children()) eachTarget(*child, f);
}

} // namespace

// Enabled state is not looked at: an object whose only Button is disabled is still the handler and
// takes the press, although the callbacks then skip that component.
bool isPointerHandler(const SceneObject& object) {
    for (const auto& c : object.components())
        if (dynamic_cast<const Button*>(c.get()) || dynamic_cast<const Behaviour*>(c.get())) return true;
    return false;
}

bool isTouchControl(const SceneObject& object) {
    for (const auto& c : object.components())
        if (dynamic_cast<const TouchControl*>(c.get())) return true;
    return false;
}

void PointerRouter::pointerDown(Vec2 p, int pointer) {
    // Runs when the event is queued, not in the pointer phase, and so even for a press that lands
    // on nothing.
    if (auto* controls = engine_.findModule<OnScreenControls>(); controls && pointer > 0) controls->fingerDown();
    queue_.push_back({Kind::Down, p, pointer});
}
void PointerRouter::pointerMove(Vec2 p, int pointer) { queue_.push_back({Kind::Move, p, pointer}); }
void PointerRouter::pointerUp(Vec2 p, int pointer) { queue_.push_back({Kind::Up, p, pointer}); }

std::vector<PointerRouter::Press>::iterator PointerRouter::find(int pointer) {
    return std::find_if(presses_.begin(), presses_.end(), [pointer](const Press& p) { return p.pointer == pointer; });
}

ObjectRef PointerRouter::pressed(int pointer) const {
    for (const Press& p : presses_)
        if (p.pointer == pointer) return p.handler;
    return {};
}

bool PointerRouter::held(int pointer) const {
    return std::any_of(presses_.begin(), presses_.end(), [pointer](const Press& p) { return p.pointer == pointer; });
}

// With pointer 1 on a menu button, pointer 2 is refused on another menu button but accepted on a
// stick. down removes the pointer's own old press before asking, so a pointer is not blocked by
// itself.
bool PointerRouter::takes(const SceneObject& handler) const {
    const bool control = isTouchControl(handler);
    for (const Press& p : presses_) {
        const SceneObject* other = p.handler.get();
        if (!other) continue;
        if (other == &handler || (!control && !isTouchControl(*other))) return false;
    }
    return true;
}

template <class F>
void PointerRouter::eachReachable(F&& f) const {
    std::vector<std::pair<int, SceneObject*>> canvases; // stable by scene order
    for (SceneObject* root : engine_.scene().roots()) {
        if (!root->activeSelf()) continue;
        if (const auto* c = root->getComponent<Canvas>(); c && c->enabled()) canvases.emplace_back(c->sortOrder, root);
    }
    // Ascending and stable, so the canvas on top is visited last and equal sortOrder values keep
    // scene order. hitAt depends on this: each later match overwrites the earlier one.
    std::stable_sort(canvases.begin(), canvases.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [order, root] : canvases) {
        (void)order;
        eachTarget(*root, f);
    }
}

SceneObject* PointerRouter::hitAt(Vec2 p) const {
    SceneObject* top = nullptr;
    eachReachable([&](SceneObject& o) {
        if (screenRect(o).contains(p)) top = &o;
    });
    return top;
}

Vec2 PointerRouter::fingerAim(Vec2 p, float minSize) const {
    if (handlerAt(p)) return p;
    Vec2 best = p;
    float bestDistance = std::numeric_limits<float>::max();
    eachReachable([&](SceneObject& o) {
        const UiRect r = screenRect(o);
        // A 40 by 40 target centred at (100, 100) with minSize 80 accepts points from 60 to 140
        // each way. A finger at (130, 100) is in that box, and q becomes (119, 100), one unit
        // inside the right edge.
        const Vec2 half = glm::max(r.size(), Vec2(minSize)) * 0.5f;
        if (!UiRect{r.center() - half, r.center() + half}.contains(p)) return;
        // The point of the target nearest the finger, a unit inside its edge.
        const Vec2 inset = glm::min(Vec2(1), r.size() * 0.5f);
        // inset is at most half the size, so for a target narrower than 2 units the lower bound
        // does not pass the upper one and q falls on its centre.
        const Vec2 q = glm::clamp(p, r.min + inset, r.max - inset);
        SceneObject* handler = &o;
        while (handler && !isPointerHandler(*handler)) handler = handler->parent();
        if (!handler || handlerAt(q) != handler) return; // a target without a handler, or covered there
        const float d = glm::distance(p, r.center());
        if (d < bestDistance) {
            bestDistance = d;
            best = q;
        }
    });
    return best;
}

SceneObject* PointerRouter::handlerAt(Vec2 p) const {
    for (SceneObject* o = hitAt(p); o; o = o->parent())
        if (isPointerHandler(*o)) return o;
    return nullptr;
}

std::string PointerRouter::whyUnreachable(SceneObject& object) const {
    if (std::string block = pointerBlock(object); !block.empty()) return block;
    if (!isPointerHandler(object) || !isRaycastTarget(object)) return "not a pointer target";
    const Vec2 centre = screenRect(object).center();
    SceneObject* hit = hitAt(centre);
    if (!hit) return "not a pointer target";
    // hit can be a child of the object: a child with a handler of its own takes the press and is
    // then named as the cover.
    if (handlerAt(centre) != &object) return "covered by " + hit->path();
    return "";
}

std::string PointerRouter::click(SceneObject& object) {
    std::string why = whyUnreachable(object);
    if (!why.empty()) return why;
    const Vec2 c = screenRect(object).center();
    pointerDown(c);
    pointerUp(c);
    return "";
}

std::string PointerRouter::press(SceneObject& object) {
    std::string why = whyUnreachable(object);
    if (why.empty()) pointerDown(screenRect(object).center());
    return why;
}

std::string PointerRouter::release(SceneObject& object) {
    std::string why = whyUnreachable(object);
    if (why.empty()) pointerUp(screenRect(object).center());
    return why;
}

template <class F>
void PointerRouter::deliver(SceneObject& handler, const char* callback, F&& each) {
    // A callback may add components or destroy the object; walk a snapshot and re-check liveness.
    const ObjectRef ref = handler.ref();
    std::vector<Component*> list;
    for (const auto& c : handler.components()) list.push_back(c.get());
    for (Component* c : list) {
        if (!ref.alive()) return;
        engine_.guarded(*c, callback, [&] { each(*c); });
    }
}

void PointerRouter::down(Vec2 p, int pointer) {
    position_ = p;
    // A second press of a pointer that is down takes over; the first gets no release.
    if (auto old = find(pointer); old != presses_.end()) presses_.erase(old);
    SceneObject* h = handlerAt(p);
    if (h && !takes(*h)) h = nullptr;
    if (h && !pressAllowed(*h)) h = nullptr; // swallowed: its release clicks nothing either
    // Recorded even with no handler, so held() is true for the pointer and its release finds a
    // press that delivers nothing. It is stored before the callbacks run, so onPointerDown can
    // already read pressed().
    presses_.push_back({pointer, h ? h->ref() : ObjectRef()});
    if (!h) return;
    deliver(*h, "onPointerDown", [](Component& c) {
        if (auto* b = c.asBehaviour(); b && b->enabled()) b->onPointerDown();
    });
}

void PointerRouter::move(Vec2 p, int pointer) {
    position_ = p;
    auto press = find(pointer);
    SceneObject* h = press != presses_.end() ? press->handler.get() : nullptr;
    if (!h) return;
    deliver(*h, "onPointerDrag", [p](Component& c) {
        if (auto* d = dynamic_cast<PointerDragHandler*>(&c); d && c.enabled()) d->onPointerDrag(p);
    });
}

void PointerRouter::up(Vec2 p, int pointer) {
    position_ = p;
    auto press = find(pointer);
    if (press == presses_.end()) return;
    const ObjectRef ref = press->handler;
    // The handler is copied first because erase invalidates the iterator. With the press removed
    // before the callbacks, pressed() no longer reports it in onPointerUp.
    presses_.erase(press);
    SceneObject* h = ref.get();
    if (!h) return;
    deliver(*h, "onPointerUp", [](Component& c) {
        if (auto* b = c.asBehaviour(); b && b->enabled()) b->onPointerUp();
    });
    // Tested again after onPointerUp, which may have destroyed, hidden or covered the handler; no
    // click follows then.
    if (!ref.alive() || handlerAt(p) != h) return;
    deliver(*h, "onPointerClick", [](Component& c) {
        if (auto* b = c.asBehaviour(); b && b->enabled()) b->onPointerClick();
        if (auto* button = dynamic_cast<Button*>(&c); button && button->enabled()) button->click();
    });
}

void PointerRouter::pointerPhase() {
    // Events queued by handlers run in the next phase.
    std::vector<Event> events;
    events.swap(queue_);
    for (const Event& e : events) {
        switch (e.kind) {
        case Kind::Down: down(e.pos, e.pointer); break;
        case Kind::Move: move(e.pos, e.pointer); break;
        case Kind::Up: up(e.pos, e.pointer); break;
        }
    }
}

// Presses held across a scene change are forgotten, so a later release of such a pointer finds no
// press and calls nothing.
void PointerRouter::onSceneCleared() {
    queue_.clear();
    presses_.clear();
}

} // namespace tw
