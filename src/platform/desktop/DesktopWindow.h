#pragma once
#include <SDL.h>

#include <iosfwd>
#include <string>

#include "platform/core/Math.h"
#include "platform/desktop/FullscreenSwitch.h"

namespace tw {

class AudioSystem;
class Engine;
class ScreenModule;
class WindowControls;

struct WindowOptions {
    std::string title = "Tumbleway";
    int width = 1280; // window points; the picture is drawn at the screen's full pixel density
    int height = 720;
    std::string sceneFolder; // where sprites' PNG files are found
    std::string openedLine;  // written to the engine's log once the window is open (when not empty)
};

// The desktop's window: SDL's video, a resizable window with vsync where the driver offers it, the sound
// through the mixer and the engine's screen drawn into the window, the hand cursor over a button, F11 and
// Alt+Enter for fullscreen. The sound device and the renderer are handed back before the window closes.
class DesktopWindow {
public:
    explicit DesktopWindow(Engine& engine);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // Opens the window and lends it to the engine; false after one line on `err` without a display.
    bool open(const WindowOptions& options, std::ostream& err);
    // Hands every waiting event to `controls`; false once the window was closed.
    bool handleEvents(WindowControls& controls);
    // Real seconds since the previous frame; without vsync it first waits out the shortest frame.
    double frameSeconds();
    // After each engine frame.
    void frameDone();

private:
    Vec2 size() const;
    void showHand(bool overButton);

    Engine& engine_;
    bool videoOk_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool vsync_ = false;
    FullscreenSwitch fullscreen_;
    SDL_Cursor* hand_ = nullptr;
    SDL_Cursor* arrow_ = nullptr;
    bool handShown_ = false;
    AudioSystem* audio_ = nullptr;
    ScreenModule* screen_ = nullptr;
    Uint64 last_ = 0;
};

} // namespace tw
