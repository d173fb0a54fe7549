/*
 * Turns a written target into engine references in steps: the object by path, a component on it by
 * type, then a field or operation of that component. The path has to match exactly one object,
 * whereas the first component of a type wins. Failures throw ScriptFault, and where there are
 * candidates the message lists them, so the script can be corrected from the message alone.
 */
#include "app/TargetResolver.h"

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeInfo.h"

namespace tw {

namespace {

// `name` is a callable because components and described members give their names differently. An
// empty list reads "none", so a message never ends in a bare colon.
template <class Items, class Name>
std::string listNames(const Items& items, Name name) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : ", ") + name(item);
    return out.empty() ? "none" : out;
}

} // namespace

SceneObject& TargetResolver::object(std::string_view path) const {
    const auto matches = scene_.findBySuffix(path);
    if (matches.size() == 1) return *matches.front();
    if (matches.empty()) throw ScriptFault("no live object matches '" + std::string(path) + "'");
    std::string list;
    // Twelve matches print ten paths, then " and 2 more". The separator is left out only before
    // the first.
    for (std::size_t i = 0; i < matches.size() && i < kListedMatches; ++i) list += (i ? ", " : "") + matches[i]->path();
    if (matches.size() > kListedMatches) list += " and " + std::to_string(matches.size() - kListedMatches) + " more";
    throw ScriptFault("'" + std::string(path) + "' matches " + std::to_string(matches.size()) +
                      " live objects: " + list);
}

Component& TargetResolver::component(SceneObject& object, std::string_view type) {
    for (const auto& c : object.components())
        if (c->typeName() == type) return *c;
    throw ScriptFault(object.path() + " has no " + std::string(type) +
                      " (it has: " + listNames(object.components(), [](const auto& c) { return c->typeName(); }) + ")");
}

const FieldInfo& TargetResolver::field(const Component& component, std::string_view name) {
    if (const FieldInfo* f = component.type().field(name)) return *f;
    throw ScriptFault(component.typeName() + " has no field '" + std::string(name) + "' (fields: " +
                      listNames(component.type().fields, [](const FieldInfo& f) { return f.name; }) + ")");
}

const OperationInfo& TargetResolver::operation(const Component& component, std::string_view name) {
    if (const OperationInfo* o = component.type().operation(name)) return *o;
    throw ScriptFault(component.typeName() + " has no operation '" + std::string(name) + "' (operations: " +
                      listNames(component.type().operations, [](const OperationInfo& o) { return o.name; }) + ")");
}

} // namespace tw
