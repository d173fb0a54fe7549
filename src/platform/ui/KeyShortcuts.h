#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Describe.h"
#include "platform/core/EngineModule.h"
#include "platform/core/FieldCodecs.h"

namespace tw {

class Engine;

// A key's name in scene data ("Enter", "Escape", "1", "M"; platform/input/Keys.h), checked when loaded.
struct KeyName {
    std::string name;
    bool operator==(const KeyName&) const = default;
};

template <>
struct FieldCodec<KeyName> {
    static constexpr const char* kind = "key name";
    static void load(KeyName& v, const Json& j, LoadContext& ctx);
    static std::string print(const KeyName& v) { return v.name; }
    static void copy(KeyName& d, const KeyName& s, const RefRemap&) { d = s; }
};

// Which keys click the on-screen button it sits on. A key counts while a press there would reach the
// button (the button is on the screen shown) and, when `onlyWhileShown` is set, while that object is
// shown too. Buttons of one `group` (the landscape tiles) share `groupKeys`: those click the member
// used last, the one whose `usedWhileShown` object was shown most recently (kept across reloads), or
// the group's first member until one was.
class KeyShortcut : public Component {
public:
    std::vector<KeyName> keys;
    ObjectRef onlyWhileShown;
    std::string group;
    std::vector<KeyName> groupKeys;
    ObjectRef usedWhileShown;
    static void describe(Describe<KeyShortcut>& d);
};

// Turns key presses into clicks of the buttons their KeyShortcuts name, through the pointer router,
// so a key does exactly what a click on its button does.
class KeyShortcuts : public EngineModule {
public:
    explicit KeyShortcuts(Engine& engine) : engine_(engine) {}

    // A press of `key` that began now: queues a click on the button it stands for on the screen shown and
    // returns that button, or null. Until the next frame begins, further presses click nothing: a second
    // press must see the screen the first one leads to.
    SceneObject* press(std::string_view key);
    // The member of `group` its keys click now (null when none is reachable).
    SceneObject* groupChoice(const std::string& group) const;

    void onComponentAdded(Component& c) override;
    void onComponentRemoved(Component& c) override;
    void beginFrame() override { clickPending_ = false; }
    void commitPhase() override;
    void onSceneCleared() override {
        shortcuts_.clear();
        lastNoted_ = nullptr;
    }

private:
    bool reachable(const KeyShortcut& s) const;

    Engine& engine_;
    std::vector<KeyShortcut*> shortcuts_;
    std::map<std::string, std::string, std::less<>> lastUsed_; // group -> path of its member used last
    const KeyShortcut* lastNoted_ = nullptr;                   // the member noted last, so a long run notes it once
    bool clickPending_ = false;
};

} // namespace tw
