/*
 * Builds the clipboard and address handlers on SDL; opening an address returns an empty string on
 * success, otherwise SDL's error text.
 */
#include <SDL.h>

#include "platform/services/SystemHandlers.h"

namespace tw {

SystemHandlers sdlSystemHandlers() {
    SystemHandlers h;
    h.setClipboard = [](const std::string& text) { SDL_SetClipboardText(text.c_str()); };
    h.openAddress = [](const std::string& address) -> std::string {
        if (SDL_OpenURL(address.c_str()) == 0) return {};
        return SDL_GetError();
    };
    return h;
}

} // namespace tw
