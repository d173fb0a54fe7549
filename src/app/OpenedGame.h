#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace tw {

class Engine;

// The real game, headless, on an in-memory store with both locked landscapes open as after buying
// them: how the soak and idle-loss benchmarks and the pilot tests play it. The source tree's main scene
// when `scenePath` is empty.
std::unique_ptr<Engine> openedGame(const std::string& scenePath = {}, std::uint32_t seed = 1);

} // namespace tw
