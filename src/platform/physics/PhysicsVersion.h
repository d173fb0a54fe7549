#pragma once

namespace tw {

// The physics layer's version, written into every replay: a replay recorded on another physics plays to
// another end, so it is refused. 1: the Bullet and Box2D layer; 2: our own plane physics.
inline constexpr int kPhysicsVersion = 2;

} // namespace tw
