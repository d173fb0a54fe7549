#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tw {

// The FNV-1a step over 64 bits: each byte is mixed in with xor, then multiplied by the FNV prime.
//
// The start value is not FNV-1a's published offset basis (14695981039346656037) but that number with its
// last digit missing. Every replay's scene digest, every state hash and every local player id is built on
// this value, and replays, stores and the server compare them across builds: it stays as it is.
inline constexpr std::uint64_t kFnvStart = 1469598103934665603ull;
inline constexpr std::uint64_t kFnvPrime = 1099511628211ull;

class Fnv {
public:
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) byte(p[i]);
    }
    void text(std::string_view s) {
        for (unsigned char c : s) byte(c);
    }
    void byte(unsigned char c) {
        h_ ^= c;
        h_ *= kFnvPrime;
    }
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = kFnvStart;
};

// The digest of one text.
inline std::uint64_t fnv(std::string_view text) {
    Fnv f;
    f.text(text);
    return f.value();
}

} // namespace tw
