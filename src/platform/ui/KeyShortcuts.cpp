/*
 * Turns a key press into a click on one scene object. Shortcut components enter shortcuts_ when
 * added and leave it when removed; press() gathers the reachable ones that answer to the key,
 * directly or through their group, and sends the topmost to PointerRouter. commitPhase() remembers
 * by path which member of a group was last in use, and groupChoice() prefers that member on a
 * later press.
 */
#include "platform/ui/KeyShortcuts.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/input/Keys.h"
#include "platform/ui/PointerRouter.h"

namespace tw {

namespace {

bool names(const std::vector<KeyName>& keys, std::string_view key) {
    return std::any_of(keys.begin(), keys.end(), [&](const KeyName& k) { return k.name == key; });
}

// Sibling indices from the top of the scene: ordering these orders objects as the hierarchy does.
std::vector<std::size_t> placeOf(const SceneObject& o, const Scene& scene) {
    // The second child of the first root gives {0, 1}. Vectors compare element by element and a
    // prefix sorts first, so a parent comes before its children.
    std::vector<std::size_t> place;
    for (const SceneObject* at = &o; at; at = at->parent()) {
        const auto& siblings = at->parent() ? at->parent()->children() : scene.roots();
        place.push_back(static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), at) - siblings.begin()));
    }
    std::reverse(place.begin(), place.end());
    return place;
}

} // namespace

void FieldCodec<KeyName>::load(KeyName& v, const Json& j, LoadContext&) {
    if (!j.is_string()) throw FieldError("expected a key name");
    const std::string name = j.get<std::string>();
    if (keyCode(name) == SDL_SCANCODE_UNKNOWN)
        throw FieldError("unknown key '" + name + "' (keys: " + keyNames() + ")");
    v.name = name;
}

void KeyShortcut::describe(Describe<KeyShortcut>& d) {
    d.field("keys", &KeyShortcut::keys)
        .field("onlyWhileShown", &KeyShortcut::onlyWhileShown)
        .field("group", &KeyShortcut::group)
        .field("groupKeys", &KeyShortcut::groupKeys)
        .field("usedWhileShown", &KeyShortcut::usedWhileShown);
}

void KeyShortcuts::onComponentAdded(Component& c) {
    if (auto* s = dynamic_cast<KeyShortcut*>(&c)) shortcuts_.push_back(s);
}

bool KeyShortcuts::reachable(const KeyShortcut& s) const {
    if (!s.enabled() || s.object().destroyPending()) return false;
    // An empty onlyWhileShown sets no condition, but a reference whose object is gone blocks the
    // shortcut.
    if (!s.onlyWhileShown.empty() && !(s.onlyWhileShown.alive() && s.onlyWhileShown->activeInHierarchy())) return false;
    const auto* router = engine_.findModule<PointerRouter>();
    return router && router->whyUnreachable(s.object()).empty();
}

SceneObject* KeyShortcuts::groupChoice(const std::string& group) const {
    std::vector<KeyShortcut*> members;
    for (KeyShortcut* s : shortcuts_)
        if (s->group == group && reachable(*s)) members.push_back(s);
    if (members.empty()) return nullptr;
    // The remembered member wins only while it is reachable; otherwise the first in the hierarchy
    // is taken.
    if (auto last = lastUsed_.find(group); last != lastUsed_.end())
        for (KeyShortcut* s : members)
            if (s->object().path() == last->second) return &s->object();
    const Scene& scene = engine_.scene();
    auto first = std::min_element(members.begin(), members.end(), [&](KeyShortcut* a, KeyShortcut* b) {
        return placeOf(a->object(), scene) < placeOf(b->object(), scene);
    });
    return &(*first)->object();
}

SceneObject* KeyShortcuts::press(std::string_view key) {
    if (clickPending_) return nullptr;
    std::vector<SceneObject*> targets;
    for (KeyShortcut* s : shortcuts_) {
        if (names(s->keys, key) && reachable(*s)) targets.push_back(&s->object());
        // Each member asks for the group's choice, but only the chosen one adds itself as a
        // target.
        if (!s->group.empty() && names(s->groupKeys, key))
            if (SceneObject* choice = groupChoice(s->group); choice == &s->object()) targets.push_back(choice);
    }
    if (targets.empty()) return nullptr;
    // Two buttons on screen for one key: the one drawn on top, the later in the hierarchy.
    const Scene& scene = engine_.scene();
    SceneObject* top = *std::max_element(targets.begin(), targets.end(), [&](SceneObject* a, SceneObject* b) {
        return placeOf(*a, scene) < placeOf(*b, scene);
    });
    // A non-empty answer means the click was refused; clickPending_ then stays false, so the next
    // press is still tried.
    if (!engine_.module<PointerRouter>().click(*top).empty()) return nullptr;
    clickPending_ = true;
    return top;
}

void KeyShortcuts::commitPhase() {
    for (KeyShortcut* s : shortcuts_) {
        // lastNoted_ spares storing the path again every frame while a single member stays shown.
        if (s->group.empty() || s == lastNoted_ || !s->usedWhileShown.alive() ||
            !s->usedWhileShown->activeInHierarchy())
            continue;
        lastUsed_[s->group] = s->object().path();
        lastNoted_ = s;
    }
}

void KeyShortcuts::onComponentRemoved(Component& c) {
    // Cleared so that a later component at the same address is not taken for one already noted.
    // The path in lastUsed_ stays and can match a recreated object.
    if (&c == lastNoted_) lastNoted_ = nullptr;
    std::erase(shortcuts_, dynamic_cast<KeyShortcut*>(&c));
}

} // namespace tw
