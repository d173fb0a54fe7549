#pragma once
#include <cstdint>
#include <random>

namespace tw {

// The one seeded random source. The mapping from the raw generator to ranges is our own, so the same
// seed gives the same draws on every standard library.
class Random {
public:
    explicit Random(std::uint32_t seed = 1) : gen_(seed) {}
    void seed(std::uint32_t s) { gen_.seed(s); }
    // Uniform float in [a, b], both ends included.
    float range(float a, float b) {
        const double u = static_cast<double>(gen_()) / 4294967295.0;
        return static_cast<float>(a + (static_cast<double>(b) - a) * u);
    }
    // Uniform integer in [a, b), upper end excluded; a when the range is empty.
    int range(int a, int b) {
        if (b <= a) return a;
        const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
        return static_cast<int>(a + static_cast<std::int64_t>((gen_() * span) >> 32));
    }

private:
    std::mt19937 gen_;
};

} // namespace tw
