/*
 * Reduces the engine's state to a hash or to readable text through one shared traversal. walk()
 * visits the clock, the scene and the chosen store keys in a fixed order and hands each value to a
 * sink; Digest feeds the bytes to FNV-1a, while TextForm writes lines. As both sinks see the same
 * sequence, differing texts point to the value behind differing hashes. Adding, dropping or
 * reordering a value in walk() changes the hashes of the same state.
 */
#include "platform/replay/StateHash.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/core/Engine.h"
#include "platform/core/Fnv.h"
#include "platform/core/TypeInfo.h"
#include "platform/store/ProgressStore.h"

namespace tw {

namespace {

// FNV-1a (core/Fnv.h), fed with values and separators so that ("ab","c") and ("a","bc") differ. The labels
// only serve the text form.
class Digest {
public:
    void bytes(const void* data, std::size_t size) { fnv_.bytes(data, size); }
    // The length goes in before the characters: "ab","c" feeds 2, ab, 1, c, while "a","bc" feeds
    // 1, a, 2, bc.
    void text(std::string_view, std::string_view s) {
        const std::uint64_t n = s.size();
        bytes(&n, sizeof n);
        bytes(s.data(), s.size());
    }
    template <class T>
    void value(std::string_view, const T& v) {
        // Hashes the object representation, so 0.0 and -0.0 differ, and so does the same number in
        // a wider type. T must be a plain value without padding or pointers.
        bytes(&v, sizeof v);
    }
    // Object headings do not enter the hash; walk() passes an object's name separately as text.
    void object(std::string_view) {}
    std::uint64_t result() const { return fnv_.value(); }

private:
    Fnv fnv_;
};

// The same walk as lines "object: label = value", floats in hexadecimal so that every bit shows.
class TextForm {
public:
    void text(std::string_view label, std::string_view s) { line(label, std::string(s)); }
    template <class T>
    void value(std::string_view label, const T& v) {
        if constexpr (std::is_floating_point_v<T>) {
            char buf[64];
            // The cast from float to double is exact, so no bit is lost; 1.5 prints as 0x1.8p+0
            // with glibc.
            std::snprintf(buf, sizeof buf, "%a", static_cast<double>(v));
            line(label, buf);
        } else {
            line(label, std::to_string(v));
        }
    }
    // Copies the name, since walk() passes a temporary string that is gone after the call.
    void object(std::string_view name) { object_ = name; }
    std::string result() const { return out_; }

private:
    void line(std::string_view label, const std::string& v) {
        out_ += object_;
        out_ += ": ";
        out_ += label;
        out_ += " = ";
        out_ += v;
        out_ += '\n';
    }
    std::string object_;
    std::string out_;
};

template <class Sink>
void walk(Engine& engine, const std::vector<std::string_view>& storeKeys, Sink& d) {
    d.value("time", engine.time().time());
    d.value("timeScale", engine.time().timeScale());
    d.value("objects", static_cast<std::uint64_t>(engine.scene().liveObjectCount()));
    std::uint64_t index = 0;
    engine.scene().forEach([&](const SceneObject& o) {
        // The running number tells objects with equal names apart in the text form.
        d.object("#" + std::to_string(index++) + " " + o.name());
        d.text("name", o.name());
        d.text("tag", o.tag());
        d.value("layer", o.layer());
        d.value("active", o.activeSelf());
        const Vec3 p = o.localPosition();
        d.value("position.x", p.x);
        d.value("position.y", p.y);
        d.value("position.z", p.z);
        const Quat q = o.localRotation();
        d.value("rotation.x", q.x);
        d.value("rotation.y", q.y);
        d.value("rotation.z", q.z);
        d.value("rotation.w", q.w);
        const Vec3 s = o.localScale();
        d.value("scale.x", s.x);
        d.value("scale.y", s.y);
        d.value("scale.z", s.z);
        d.value("children", static_cast<std::uint64_t>(o.children().size()));
        for (const auto& c : o.components()) {
            d.text("component", c->typeName());
            for (const FieldInfo& f : c->type().fields) {
                // Digest ignores labels, so the field's name is passed as a value too; otherwise a
                // renamed field would leave the hash unchanged.
                d.text("field", f.name);
                d.text(c->typeName() + "." + f.name, f.print(*c));
            }
        }
    });
    d.object("store");
    // Without a store the keys add nothing, neither as names nor as absent entries.
    if (const auto* store = engine.findModule<ProgressStore>())
        for (std::string_view key : storeKeys) {
            d.text("key", key);
            // Tells a missing key from one stored as 0, since getInt falls back to 0.
            d.value(std::string(key) + ".present", store->has(key));
            d.value(std::string(key) + ".int", store->getInt(key, 0));
            d.text(std::string(key) + ".text", store->getString(key));
        }
}

} // namespace

std::uint64_t stateHash(Engine& engine, const std::vector<std::string_view>& storeKeys) {
    Digest d;
    walk(engine, storeKeys, d);
    return d.result();
}

std::string stateText(Engine& engine, const std::vector<std::string_view>& storeKeys) {
    TextForm t;
    walk(engine, storeKeys, t);
    return t.result();
}

} // namespace tw
