#pragma once
#include <string>
#include <string_view>

#include "platform/core/Ref.h"
#include "platform/core/TypeInfo.h"

namespace tw {

class Engine;

// What a field codec may ask while a value is read: the engine, and references resolved by text
// ("/A/B" a path of names, "#name" a template). Throws FieldError when a reference does not resolve.
class LoadContext {
public:
    explicit LoadContext(Engine& engine) : engine_(engine) {}
    virtual ~LoadContext() = default;
    Engine& engine() const { return engine_; }
    virtual ObjectRef resolveObject(std::string_view text);

private:
    Engine& engine_;
};

} // namespace tw
