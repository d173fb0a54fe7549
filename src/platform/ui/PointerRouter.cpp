/*
 * Queues pointer events and, once per pointer phase, turns them into callbacks on scene
 * components. A down event is hit-tested from the topmost target up to a handler, which is
 * remembered in pressed_; moves and the release then go to that handler without a new hit test.
 * The release tests again only to decide on a click. The script driver's calls make the same hit
 * test first and feed the same queue.
 */
#include "platform/ui/PointerRouter.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/Widgets.h"

namespace tw {

namespace {

bool isRaycastTarget(const SceneObject& o) {
    const auto* img = o.getComponent<Image>();
    return img && img->enabled() && img->raycastTarget;
}

// Depth-first in hierarchy order, skipping what the pointer cannot reach; the last hit is the topmost.
void collectHit(SceneObject& o, Vec2 p, SceneObject*& top) {
    // Each return here drops the whole subtree, not just this object. pointerBlock gives the
    // reasons for the same conditions, so the two must change together.
    if (!o.activeSelf()) return;
    if (const auto* c = o.getComponent<Canvas>(); c && !c->enabled()) return;
    if (const auto* g = o.getComponent<CanvasGroup>(); g && g->enabled() && (g->alpha <= 0 || !g->interactable)) return;
    if (isRaycastTarget(o) && screenRect(o).contains(p)) top = &o;
    // Children are visited after their parent and overwrite its hit. They are tested even where
    // they stick out of the parent's rectangle.
    for (SceneObject* child : o.children()) collectHit(*child, p, top);
}

} // namespace

// A disabled Button or behaviour still counts: its object takes the press, and the enabled checks
// at delivery then leave that component out.
bool isPointerHandler(const SceneObject& object) {
    for (const auto& c : object.components())
        if (dynamic_cast<const Button*>(c.get()) || dynamic_cast<const Behaviour*>(c.get())) return true;
    return false;
}

void PointerRouter::pointerDown(Vec2 p) { queue_.push_back({Kind::Down, p}); }
void PointerRouter::pointerMove(Vec2 p) { queue_.push_back({Kind::Move, p}); }
void PointerRouter::pointerUp(Vec2 p) { queue_.push_back({Kind::Up, p}); }

SceneObject* PointerRouter::hitAt(Vec2 p) const {
    std::vector<std::pair<int, SceneObject*>> canvases; // stable by scene order
    for (SceneObject* root : engine_.scene().roots()) {
        if (!root->activeSelf()) continue;
        if (const auto* c = root->getComponent<Canvas>(); c && c->enabled()) canvases.emplace_back(c->sortOrder, root);
    }
    // Ascending order lets a later canvas overwrite the hit: with sortOrder 0 and 10 both under
    // the point, the one with 10 wins. Equal orders keep scene order because the sort is stable.
    std::stable_sort(canvases.begin(), canvases.end(), [](auto& a, auto& b) { return a.first < b.first; });
    SceneObject* top = nullptr;
    for (auto& [order, root] : canvases) {
        (void)order;
        collectHit(*root, p, top);
    }
    return top;
}

SceneObject* PointerRouter::handlerAt(Vec2 p) const {
    for (SceneObject* o = hitAt(p); o; o = o->parent())
        if (isPointerHandler(*o)) return o;
    return nullptr;
}

std::string PointerRouter::whyUnreachable(SceneObject& object) const {
    // The specific reasons come first, since hitAt alone could not tell a hidden object from one
    // that is covered.
    if (std::string block = pointerBlock(object); !block.empty()) return block;
    if (!isPointerHandler(object) || !isRaycastTarget(object)) return "not a pointer target";
    const Vec2 centre = screenRect(object).center();
    SceneObject* hit = hitAt(centre);
    if (!hit) return "not a pointer target";
    // Handlers are compared, not hits: an image on a child without a handler may lie over the
    // button, as the walk up still ends at the button. The message names the object actually hit.
    if (handlerAt(centre) != &object) return "covered by " + hit->path();
    return "";
}

// The check runs now but the events run in a later pointer phase, where down and up test the hit
// again, so the scene may have changed in between.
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

void PointerRouter::down(Vec2 p) {
    // Stored before delivery because a callback may ask for it, as the stick does in
    // onPointerDown.
    position_ = p;
    held_ = true;
    SceneObject* h = handlerAt(p);
    pressed_ = h ? h->ref() : ObjectRef();
    if (!h) return;
    deliver(*h, "onPointerDown", [](Component& c) {
        if (auto* b = c.asBehaviour(); b && b->enabled()) b->onPointerDown();
    });
}

void PointerRouter::move(Vec2 p) {
    position_ = p;
    SceneObject* h = pressed_.get();
    if (!held_ || !h) return;
    deliver(*h, "onPointerDrag", [p](Component& c) {
        if (auto* d = dynamic_cast<PointerDragHandler*>(&c); d && c.enabled()) d->onPointerDrag(p);
    });
}

void PointerRouter::up(Vec2 p) {
    position_ = p;
    held_ = false;
    // The press is cleared before the callbacks, so they already see pressed() empty and held()
    // false; the local copy keeps track of the handler.
    const ObjectRef ref = pressed_;
    pressed_.reset();
    SceneObject* h = ref.get();
    if (!h) return;
    deliver(*h, "onPointerUp", [](Component& c) {
        if (auto* b = c.asBehaviour(); b && b->enabled()) b->onPointerUp();
    });
    // The hit test runs after onPointerUp, so a callback that hides, covers or destroys the
    // handler also prevents the click.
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
        case Kind::Down: down(e.pos); break;
        case Kind::Move: move(e.pos); break;
        case Kind::Up: up(e.pos); break;
        }
    }
}

// Drops the events and the press that belonged to the old scene; position_ keeps its last value.
void PointerRouter::onSceneCleared() {
    queue_.clear();
    pressed_.reset();
    held_ = false;
}

} // namespace tw
