#pragma once
#include <atomic>
#include <iosfwd>
#include <string>

namespace tw {

class Engine;

struct WindowOptions {
    std::string title = "Tumbleway";
    int width = 1280; // window points; the picture is drawn at the screen's full pixel density
    int height = 720;
    std::string sceneFolder; // where sprites' PNG files are found
    std::string openedLine;  // written to the engine's log once the window is open (when not empty)
};

// The game in a resizable window: real frame times into Engine::frame (capped there), vsync, F11 and
// Alt+Enter for fullscreen, keys, mouse, fingers and game controllers, sound through the mixer.
// Returns 0 once the window is closed, the game asks to quit, or `stop` turns true; the caller commits
// the store. Without a display it writes one line to `err` and returns 1.
int runWindowLoop(Engine& engine, const WindowOptions& options, const std::atomic<bool>& stop, std::ostream& err);

} // namespace tw
