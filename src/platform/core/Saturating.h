#pragma once
#include <cstdint>
#include <limits>

namespace tw {

// Adds to a signed 32-bit counter, stopping at the type's limits instead of overflowing.
inline void addSaturated(std::int32_t& counter, std::int32_t amount) {
    const std::int64_t sum = static_cast<std::int64_t>(counter) + amount;
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    counter = static_cast<std::int32_t>(sum < lo ? lo : sum > hi ? hi : sum);
}

} // namespace tw
