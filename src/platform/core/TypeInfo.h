#pragma once
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Errors.h"
#include "platform/core/Ref.h"

namespace tw {

using Json = nlohmann::json;
class LoadContext;

// A field value that does not fit its field; the loader adds the file and the JSON location.
class FieldError : public InputError {
public:
    using InputError::InputError;
};

// Maps references that point into a template to the matching objects of its copy.
class RefRemap {
public:
    void add(ObjectId from, ObjectRef to) { map_[from.index] = {from, to}; }
    ObjectRef map(const ObjectRef& ref) const {
        if (ref.empty()) return ref;
        auto it = map_.find(ref.id().index);
        if (it == map_.end() || !(it->second.first == ref.id())) return ref;
        ObjectRef out = it->second.second;
        out.setFieldName(ref.fieldName());
        return out;
    }

private:
    std::unordered_map<std::uint32_t, std::pair<ObjectId, ObjectRef>> map_;
};

// One described field: how the scene file, template copies and the script driver reach it.
struct FieldInfo {
    std::string name;
    std::string kind; // for messages: "integer", "number", "object reference" ...
    std::function<void(Component&, const Json&, LoadContext&)> load;
    std::function<std::string(const Component&)> print;
    std::function<void(Component&, const Component&, const RefRemap&)> copy;
};

// One described operation with no arguments: button bindings, scheduled calls, the script's `call`.
struct OperationInfo {
    std::string name;
    std::function<void(Component&)> call;
};

// Everything the engine knows of a component type, from its one describe() list.
struct TypeInfo {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    // Which frame hooks the type overrides; the loop only visits behaviours that have the hook.
    bool isBehaviour = false;
    bool hasUpdate = false;
    bool hasFixedUpdate = false;

    const FieldInfo* field(std::string_view n) const {
        for (const auto& f : fields)
            if (f.name == n) return &f;
        return nullptr;
    }
    const OperationInfo* operation(std::string_view n) const {
        for (const auto& o : operations)
            if (o.name == n) return &o;
        return nullptr;
    }
};

} // namespace tw
