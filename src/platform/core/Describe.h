#pragma once
#include <type_traits>

#include "platform/core/FieldCodecs.h"
#include "platform/core/TypeInfo.h"

namespace tw {

// Builds a TypeInfo from a type's one static describe() list:
//   static void describe(Describe<GameCentr>& d) { d.field("gold", &GameCentr::gold).op("Info", &GameCentr::Info); }
// Members of base classes may be listed too (a base's describe can be a template over the derived type).
template <class T>
class Describe {
public:
    explicit Describe(TypeInfo& info) : info_(info) {}

    template <class M, class C>
    Describe& field(const char* name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>, "member of another class");
        using Codec = FieldCodec<M>;
        FieldInfo f;
        f.name = name;
        f.kind = Codec::kind;
        f.load = [member, name](Component& c, const Json& j, LoadContext& ctx) {
            M& m = static_cast<C&>(static_cast<T&>(c)).*member;
            stamp(m, name);
            Codec::load(m, j, ctx);
            stamp(m, name);
        };
        f.print = [member](const Component& c) {
            return Codec::print(static_cast<const C&>(static_cast<const T&>(c)).*member);
        };
        f.copy = [member, name](Component& dst, const Component& src, const RefRemap& r) {
            M& d = static_cast<C&>(static_cast<T&>(dst)).*member;
            Codec::copy(d, static_cast<const C&>(static_cast<const T&>(src)).*member, r);
            stamp(d, name);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    template <class C>
    Describe& op(const char* name, void (C::*fn)()) {
        static_assert(std::is_base_of_v<C, T>, "operation of another class");
        info_.operations.push_back({name, [fn](Component& c) { (static_cast<C&>(static_cast<T&>(c)).*fn)(); }});
        return *this;
    }

private:
    template <class M>
    static void stamp(M& m, const char* name) {
        if constexpr (requires { m.setFieldName(name); }) m.setFieldName(name);
    }
    TypeInfo& info_;
};

} // namespace tw
