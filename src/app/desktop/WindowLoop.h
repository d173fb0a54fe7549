#pragma once
#include <atomic>
#include <iosfwd>

#include "platform/desktop/DesktopWindow.h"

namespace tw {

class Engine;

// The game in a resizable window (platform/desktop/DesktopWindow.h): frames of the run's fixed step
// (kRunFrameSeconds) as the real time passes, each one drawn; keys, mouse, fingers and game controllers
// through WindowControls.
// Returns 0 once the window is closed, the game asks to quit, or `stop` turns true; the caller commits
// the store. Without a display it writes one line to `err` and returns 1.
int runWindowLoop(Engine& engine, const WindowOptions& options, const std::atomic<bool>& stop, std::ostream& err);

} // namespace tw
