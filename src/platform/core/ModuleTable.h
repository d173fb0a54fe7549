#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tw {

class EngineModule;

// An engine's modules by type, in constant time: an open-addressed table keyed by an address that is
// one per type (moduleKey<M>()) and the same in every translation unit. Nothing is shared between
// engines, so engines on several threads never touch a common counter.
class ModuleTable {
public:
    template <class M>
    static const void* moduleKey() {
        return &kKey<M>;
    }

    EngineModule* find(const void* key) const {
        for (std::size_t i = start(key);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i].key == key) return slots_[i].module;
            if (!slots_[i].key) return nullptr;
        }
    }
    void put(const void* key, EngineModule* module) {
        if ((used_ + 1) * 2 > slots_.size()) grow();
        for (std::size_t i = start(key);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i].key == key || !slots_[i].key) {
                if (!slots_[i].key) ++used_;
                slots_[i] = {key, module};
                return;
            }
        }
    }
    void clear() {
        slots_.assign(slots_.size(), Slot{});
        used_ = 0;
    }

private:
    template <class M>
    static constexpr char kKey = 0;
    struct Slot {
        const void* key = nullptr;
        EngineModule* module = nullptr;
    };
    std::size_t start(const void* key) const {
        const auto bits = reinterpret_cast<std::uintptr_t>(key);
        return static_cast<std::size_t>((bits >> 3) ^ (bits >> 11)) & (slots_.size() - 1);
    }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.size() * 2, Slot{});
        used_ = 0;
        for (const Slot& s : old)
            if (s.key) put(s.key, s.module);
    }
    std::vector<Slot> slots_ = std::vector<Slot>(64);
    std::size_t used_ = 0;
};

} // namespace tw
