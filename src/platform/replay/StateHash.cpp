#include "platform/replay/StateHash.h"

#include <cstring>
#include <string>

#include "platform/core/Engine.h"
#include "platform/data/TypeInfo.h"
#include "platform/store/ProgressStore.h"

namespace tw {

namespace {

// FNV-1a, 64 bits, fed with values and separators so that ("ab","c") and ("a","bc") differ.
class Digest {
public:
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            h_ ^= p[i];
            h_ *= 1099511628211ull;
        }
    }
    void text(std::string_view s) {
        const std::uint64_t n = s.size();
        bytes(&n, sizeof n);
        bytes(s.data(), s.size());
    }
    template <class T>
    void value(const T& v) {
        bytes(&v, sizeof v);
    }
    void vec(Vec3 v) {
        value(v.x);
        value(v.y);
        value(v.z);
    }
    std::uint64_t result() const { return h_; }

private:
    std::uint64_t h_ = 1469598103934665603ull;
};

} // namespace

std::uint64_t stateHash(Engine& engine, const std::vector<std::string_view>& storeKeys) {
    Digest d;
    d.value(engine.time().time());
    d.value(engine.time().timeScale());
    d.value(static_cast<std::uint64_t>(engine.scene().liveObjectCount()));
    engine.scene().forEach([&](const SceneObject& o) {
        d.text(o.name());
        d.text(o.tag());
        d.value(o.layer());
        d.value(o.activeSelf());
        d.vec(o.localPosition());
        const Quat q = o.localRotation();
        d.value(q.x);
        d.value(q.y);
        d.value(q.z);
        d.value(q.w);
        d.vec(o.localScale());
        d.value(static_cast<std::uint64_t>(o.children().size()));
        for (const auto& c : o.components()) {
            d.text(c->typeName());
            for (const FieldInfo& f : c->type().fields) {
                d.text(f.name);
                d.text(f.print(*c));
            }
        }
    });
    if (const auto* store = engine.findModule<ProgressStore>())
        for (std::string_view key : storeKeys) {
            d.text(key);
            d.value(store->has(key));
            d.value(store->getInt(key, 0));
            d.text(store->getString(key));
        }
    return d.result();
}

} // namespace tw
