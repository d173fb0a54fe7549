#pragma once
#include <functional>
#include <string>

namespace tw {

// What may leave the process on desktop: the clipboard and the system's handler for an address.
// Headless both stay empty and the providers only record.
struct SystemHandlers {
    std::function<void(const std::string& text)> setClipboard;
    // Returns an empty text on success, else what went wrong.
    std::function<std::string(const std::string& address)> openAddress;
};

// The desktop's handlers, through SDL.
SystemHandlers sdlSystemHandlers();

} // namespace tw
