#pragma once

struct SDL_Window;

namespace tw {

// F11 and Alt+Enter. With a window manager this is SDL's desktop fullscreen. On a bare X server nobody
// carries out that request while SDL goes on believing it (the game then draws a display-sized picture into
// the old window), so there the window itself is moved over the whole display, and back again.
class FullscreenSwitch {
public:
    void toggle(SDL_Window* window);

private:
    bool covering_ = false; // moved over the display by hand
    int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
};

// False only where it can be told for sure that no window manager runs (an X server without one).
bool hasWindowManager(SDL_Window* window);

} // namespace tw
