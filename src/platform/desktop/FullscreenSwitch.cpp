/*
 * Switches a window in and out of fullscreen, by SDL's desktop fullscreen or, on X11 without a
 * window manager, by stretching a borderless window over the display. toggle() picks the way with
 * hasWindowManager() and remembers the old geometry for the way back.
 */
#include "platform/desktop/FullscreenSwitch.h"

#include <SDL.h>
#include <SDL_syswm.h>

#ifdef TW_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace tw {

bool hasWindowManager(SDL_Window* window) {
#ifdef TW_HAVE_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // When X11 is not in use the answer is yes, which keeps toggle() on SDL's own way.
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* display = info.info.x11.display;
    // A window manager that follows the desktop conventions names its own window on the root window.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &items, &after, &data);
    // A missing property also returns Success, so type and count decide.
    const bool found = status == Success && type == XA_WINDOW && items == 1;
    if (data) XFree(data);
    return found;
#else
    (void)window;
    return true;
#endif
}

void FullscreenSwitch::toggle(SDL_Window* window) {
    // Tested first, since SDL's fullscreen flag is not set in this state.
    if (covering_) {
        covering_ = false;
        SDL_SetWindowSize(window, w_, h_);
        SDL_SetWindowPosition(window, x_, y_);
        SDL_SetWindowBordered(window, SDL_TRUE);
        return;
    }
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_Rect display{};
    if (!full && !hasWindowManager(window) && SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &display) == 0) {
        // Read before the border goes and the window moves, to be restored later.
        SDL_GetWindowPosition(window, &x_, &y_);
        SDL_GetWindowSize(window, &w_, &h_);
        SDL_SetWindowBordered(window, SDL_FALSE);
        SDL_SetWindowPosition(window, display.x, display.y);
        SDL_SetWindowSize(window, display.w, display.h);
        covering_ = true;
        return;
    }
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

} // namespace tw
