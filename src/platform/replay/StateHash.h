#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class Engine;

// One 64-bit digest of the live scene: every object in scene order (name, tag, layer, active flag, local
// transform bit for bit), each component's type and described field values, the game clock, the time
// scale, and the store's values under `storeKeys`. Two runs that end in the same state give the same hash.
std::uint64_t stateHash(Engine& engine, const std::vector<std::string_view>& storeKeys);
// What the hash is made of, one "object: label = value" line per value (floats in hexadecimal): two
// states' texts show where they part.
std::string stateText(Engine& engine, const std::vector<std::string_view>& storeKeys);

} // namespace tw
