/*
 * Gives each supported member type the same four parts: a kind text, a load from JSON, a print to
 * text and a copy from another value. A load that meets the wrong JSON type or a number out of
 * range throws FieldError with the reason. Lists hand each item to the codec of their element
 * type, so lists can nest and references inside them are resolved and remapped like single ones.
 * Object and component references go through LoadContext when loaded and through RefRemap when
 * copied; the other single values use neither.
 */
#pragma once
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/LoadContext.h"
#include "platform/core/Math.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeInfo.h"

namespace tw {

// How one C++ member type is read from the scene file, printed for the script, and copied with a
// template. Specialise FieldCodec<M> for a new member type.
template <class M, class Enable = void>
struct FieldCodec;

std::string formatNumber(double v); // printf %.6g
std::string printObjectRef(const ObjectRef& ref);
float readFloat(const Json& j); // throws FieldError
Vec3 readVec3(const Json& j);

template <>
struct FieldCodec<std::int32_t> {
    static constexpr const char* kind = "integer";
    static void load(std::int32_t& v, const Json& j, LoadContext&) {
        // A number written as 3.0 is held as floating point, so it is refused although its value
        // is whole.
        if (!j.is_number_integer()) throw FieldError("expected an integer");
        if (j.is_number_unsigned()) {
            // Compared as unsigned 64-bit: 18446744073709551615 read as a signed number would turn
            // into -1 and pass the range check.
            if (j.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
                throw FieldError("integer out of range");
        } else {
            const auto x = j.get<std::int64_t>();
            if (x < std::numeric_limits<std::int32_t>::min() || x > std::numeric_limits<std::int32_t>::max())
                throw FieldError("integer out of range");
        }
        v = j.get<std::int32_t>();
    }
    static std::string print(const std::int32_t& v) { return std::to_string(v); }
    static void copy(std::int32_t& d, const std::int32_t& s, const RefRemap&) { d = s; }
};

template <>
struct FieldCodec<float> {
    static constexpr const char* kind = "number";
    static void load(float& v, const Json& j, LoadContext&) { v = readFloat(j); }
    // Six significant digits hide the widening to double: 0.1f prints as 0.1, and 1234567 prints
    // as 1.23457e+06.
    static std::string print(const float& v) { return formatNumber(v); }
    static void copy(float& d, const float& s, const RefRemap&) { d = s; }
};

template <>
struct FieldCodec<bool> {
    static constexpr const char* kind = "boolean";
    static void load(bool& v, const Json& j, LoadContext&) {
        if (!j.is_boolean()) throw FieldError("expected true or false");
        v = j.get<bool>();
    }
    static std::string print(const bool& v) { return v ? "true" : "false"; }
    static void copy(bool& d, const bool& s, const RefRemap&) { d = s; }
};

template <>
struct FieldCodec<std::string> {
    static constexpr const char* kind = "text";
    static void load(std::string& v, const Json& j, LoadContext&) {
        if (!j.is_string()) throw FieldError("expected a text");
        v = j.get<std::string>();
    }
    static std::string print(const std::string& v) { return v; }
    static void copy(std::string& d, const std::string& s, const RefRemap&) { d = s; }
};

template <>
struct FieldCodec<Vec3> {
    static constexpr const char* kind = "vector [x, y, z]";
    static void load(Vec3& v, const Json& j, LoadContext&) { v = readVec3(j); }
    static std::string print(const Vec3& v) {
        return "(" + formatNumber(v.x) + ", " + formatNumber(v.y) + ", " + formatNumber(v.z) + ")";
    }
    static void copy(Vec3& d, const Vec3& s, const RefRemap&) { d = s; }
};

template <>
struct FieldCodec<Vec2> {
    static constexpr const char* kind = "vector [x, y]";
    static void load(Vec2& v, const Json& j, LoadContext&) {
        if (!j.is_array() || j.size() != 2) throw FieldError("expected [x, y]");
        v = {readFloat(j[0]), readFloat(j[1])};
    }
    static std::string print(const Vec2& v) { return "(" + formatNumber(v.x) + ", " + formatNumber(v.y) + ")"; }
    static void copy(Vec2& d, const Vec2& s, const RefRemap&) { d = s; }
};

// A rotation is written as three angles in degrees.
template <>
struct FieldCodec<Quat> {
    static constexpr const char* kind = "angles [x, y, z]";
    static void load(Quat& v, const Json& j, LoadContext&) { v = eulerDegrees(readVec3(j)); }
    // The angles come back wrapped to [0, 360), so the text can differ from what was loaded: [0,
    // -90, 0] prints as (0, 270, 0).
    static std::string print(const Quat& v) { return FieldCodec<Vec3>::print(toEulerDegrees(v)); }
    static void copy(Quat& d, const Quat& s, const RefRemap&) { d = s; }
};

template <>
struct FieldCodec<ObjectRef> {
    static constexpr const char* kind = "object reference";
    static void load(ObjectRef& v, const Json& j, LoadContext& ctx) {
        // The name is read before v is reset or replaced and is set again at the end, so the
        // reference keeps its own field's name on both branches.
        const char* field = v.fieldName();
        if (j.is_null()) {
            v.reset();
        } else {
            if (!j.is_string()) throw FieldError("expected an object reference (\"/Path/To/Object\" or \"#template\")");
            v = ctx.resolveObject(j.get<std::string>());
        }
        v.setFieldName(field);
    }
    static std::string print(const ObjectRef& v) { return printObjectRef(v); }
    static void copy(ObjectRef& d, const ObjectRef& s, const RefRemap& r) { d = r.map(s); }
};

// A reference to a component: "/A/B" takes the first T on B; "/A/B:Type" names the type.
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static constexpr const char* kind = "component reference";
    static void load(Ref<T>& v, const Json& j, LoadContext& ctx) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        if (!j.is_string()) throw FieldError("expected a component reference (\"/Path/To/Object\" or \"/Path:Type\")");
        std::string text = j.get<std::string>();
        std::string typeName;
        // The split is at the last colon: "/A/B:Type" gives the path "/A/B" and the type "Type".
        // With nothing after the colon the type name stays empty, which means that no type was
        // asked for.
        if (auto colon = text.rfind(':'); colon != std::string::npos) {
            typeName = text.substr(colon + 1);
            text.resize(colon);
        }
        ObjectRef obj = ctx.resolveObject(text);
        T* found = nullptr;
        for (const auto& c : obj->components()) {
            // A named type has to match exactly and the component must also be a T, so naming an
            // existing component of an unrelated type still ends in the error below. Without a
            // name, the first T in component order wins.
            if (!typeName.empty() && c->typeName() != typeName) continue;
            if (auto* t = dynamic_cast<T*>(c.get())) {
                found = t;
                break;
            }
        }
        if (!found)
            throw FieldError("object '" + text + "' has no " +
                             (typeName.empty() ? std::string("component of the field's type")
                                               : "'" + typeName + "' of the field's type"));
        v = Ref<T>(obj, found);
    }
    static std::string print(const Ref<T>& v) { return printObjectRef(v.object()); }
    static void copy(Ref<T>& d, const Ref<T>& s, const RefRemap& r) {
        ObjectRef mapped = r.map(s.object());
        // The reference is taken over unchanged when the remap leaves its object as it is, when
        // the mapped object is not alive, or when the source itself is not alive and so has no
        // slot to look up.
        if (mapped == s.object() || !mapped.alive() || !s.alive()) {
            d = s;
            return;
        }
        // Same component slot on the copy of the object.
        const auto& from = s.object()->components();
        const auto& to = mapped->components();
        // Components are paired by position, not by type: if s is at index 2 of its object, d gets
        // index 2 of the mapped one. This relies on both objects listing their components in the
        // same order; the double bound covers lists of different length.
        for (std::size_t i = 0; i < from.size() && i < to.size(); ++i)
            if (from[i].get() == s.get()) {
                d = Ref<T>(mapped, dynamic_cast<T*>(to[i].get()));
                return;
            }
        // No shared slot holds the source component, so the copy goes on pointing at the original.
        d = s;
    }
};

template <class E>
struct FieldCodec<std::vector<E>> {
    static constexpr const char* kind = "list";
    static void load(std::vector<E>& v, const Json& j, LoadContext& ctx) {
        if (!j.is_array()) throw FieldError("expected a list");
        // Clearing before the resize makes each element a fresh default, so no item starts from a
        // value of the earlier list.
        v.clear();
        v.resize(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            try {
                FieldCodec<E>::load(v[i], j[i], ctx);
            } catch (const FieldError& e) {
                // The index counts from 0, and nested lists add one prefix per level, as in "item
                // 2: item 0: expected a number".
                throw FieldError("item " + std::to_string(i) + ": " + e.what());
            }
        }
    }
    static std::string print(const std::vector<E>& v) {
        std::string out = "[";
        for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + FieldCodec<E>::print(v[i]);
        return out + "]";
    }
    static void copy(std::vector<E>& d, const std::vector<E>& s, const RefRemap& r) {
        // Elements already in d are overwritten in place; going through the element codec, not a
        // plain vector assignment, is what remaps the references in the list.
        d.resize(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) FieldCodec<E>::copy(d[i], s[i], r);
    }
};

} // namespace tw
