#pragma once
#include <string>
#include <string_view>

namespace tw::server {

// `bytes` random bytes from the system's generator, as lowercase hex. Throws when it fails.
std::string randomHex(std::size_t bytes);
// SHA-256 of `text`, lowercase hex: what the server keeps of a player's secret.
std::string sha256Hex(std::string_view text);
// Compares two texts in time that depends on their length only.
bool sameSecret(std::string_view a, std::string_view b);

} // namespace tw::server
