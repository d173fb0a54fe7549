#pragma once

namespace tw {

// The frame time of a run: the window steps the game by it (drawing each step), the headless loop takes
// it by default, and the server's run tickets name it. A replay of a run holds it in every frame.
inline constexpr double kRunFrameSeconds = 1.0 / 60;

} // namespace tw
