#pragma once
#include <string>
#include <string_view>

#include "platform/core/Errors.h"

namespace tw {

class Component;
class Scene;
class SceneObject;
struct FieldInfo;
struct OperationInfo;

// A script line that cannot be carried out on the current scene; the runner adds the line number.
class ScriptFault : public InputError {
public:
    using InputError::InputError;
};

// Finds what a script names: the one live object at a path or path suffix, a component of it by type
// name, a described field or operation of that component. Each miss throws ScriptFault saying what exists.
class TargetResolver {
public:
    explicit TargetResolver(Scene& scene) : scene_(scene) {}

    // "/Canvas/Menu/Play", "Menu/Play" or "Play": exactly one live object, else the matches are listed.
    SceneObject& object(std::string_view path) const;
    // The first component of that type on the object.
    static Component& component(SceneObject& object, std::string_view type);
    static const FieldInfo& field(const Component& component, std::string_view name);
    static const OperationInfo& operation(const Component& component, std::string_view name);

    // Match lists longer than this end in "and N more".
    static constexpr std::size_t kListedMatches = 10;

private:
    Scene& scene_;
};

} // namespace tw
