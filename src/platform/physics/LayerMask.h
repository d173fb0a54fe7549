#pragma once
#include <cstdint>
#include <string>

#include "platform/core/FieldCodecs.h"

namespace tw {

// A set of the layers 0..31. The scene file writes it as a list of layer numbers ([8, 9]) or as the
// 32-bit number itself (256).
struct LayerMask {
    std::uint32_t bits = 0;
    bool contains(int layer) const { return layer >= 0 && layer < 32 && (bits >> layer) & 1u; }
    static LayerMask of(int layer) { return {layer >= 0 && layer < 32 ? 1u << layer : 0u}; }
    static LayerMask all() { return {0xffffffffu}; }
    bool operator==(const LayerMask&) const = default;
};

template <>
struct FieldCodec<LayerMask> {
    static constexpr const char* kind = "layer mask";
    static void load(LayerMask& v, const Json& j, LoadContext&);
    static std::string print(const LayerMask& v) { return std::to_string(v.bits); }
    static void copy(LayerMask& d, const LayerMask& s, const RefRemap&) { d = s; }
};

} // namespace tw
