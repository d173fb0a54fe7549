#pragma once
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "platform/core/Describe.h"
#include "platform/core/TypeInfo.h"

namespace tw {

class Engine;
class LoadContext;

// The explicit list of component types the scene file may name. Each folder has one
// registerTypes(Registry&) that adds its types; registerAllTypes() calls them all.
class Registry {
public:
    // A type of its own C++ class: made by T(), its fields and operations from T::describe. Throws
    // std::logic_error when the name is taken.
    template <class T>
    TypeInfo& add(std::string name) {
        TypeInfo& info = add<T>(
            std::move(name), [] { return std::make_unique<T>(); },
            [](Describe<T>& d) {
                if constexpr (requires { T::describe(d); }) T::describe(d);
            });
        byCpp_[std::type_index(typeid(T))] = &info;
        return info;
    }
    // One of several types over the same C++ class, each with its own maker and list (the rows of a
    // table, registered at start-up). Found by name only, never by typeOf<T>(). Throws std::logic_error
    // when the name is taken.
    template <class T>
    TypeInfo& add(std::string name, std::function<std::unique_ptr<T>()> make,
                  const std::function<void(Describe<T>&)>& describe) {
        if (byName_.count(name)) throw std::logic_error("registry: a second type named '" + name + "'");
        auto info = std::make_unique<TypeInfo>();
        info->name = std::move(name);
        info->create = [make = std::move(make)]() -> std::unique_ptr<Component> { return make(); };
        Describe<T> d(*info);
        describe(d);
        if constexpr (std::is_base_of_v<Behaviour, T>) {
            info->isBehaviour = true;
            // &T::update names Behaviour's own function unless T or a base between declares it.
            info->hasUpdate = !std::is_same_v<decltype(&T::update), void (Behaviour::*)()>;
            info->hasFixedUpdate = !std::is_same_v<decltype(&T::fixedUpdate), void (Behaviour::*)()>;
        }
        TypeInfo& ref = *info;
        byName_[ref.name] = std::move(info);
        return ref;
    }
    const TypeInfo* find(std::string_view name) const {
        auto it = byName_.find(std::string(name));
        return it == byName_.end() ? nullptr : it->second.get();
    }
    template <class T>
    const TypeInfo& typeOf() const {
        auto it = byCpp_.find(std::type_index(typeid(T)));
        if (it == byCpp_.end()) throw std::logic_error(std::string("type not registered: ") + typeid(T).name());
        return *it->second;
    }
    template <class T>
    bool has() const {
        return byCpp_.count(std::type_index(typeid(T))) != 0;
    }
    const std::map<std::string, std::unique_ptr<TypeInfo>>& types() const { return byName_; }

    // A top-level section of the scene file owned by a module ("sprites", "clips", "input" ...),
    // read before any object. The handler throws FieldError (message may start with a JSON pointer).
    using SectionLoader = std::function<void(Engine&, const Json&, LoadContext&)>;
    void addSection(std::string name, SectionLoader loader) { sections_[std::move(name)] = std::move(loader); }
    const std::map<std::string, SectionLoader>& sections() const { return sections_; }

private:
    std::map<std::string, std::unique_ptr<TypeInfo>> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byCpp_;
    std::map<std::string, SectionLoader> sections_;
};

} // namespace tw
