#pragma once
#include <SDL.h>

#include <string>
#include <string_view>

namespace tw {

// The names by which scene data and scripts speak of keyboard keys: "Enter" (either Enter key), "Space",
// "Escape", "Backspace", "Tab", "0"-"9" (top row or keypad), "A"-"Z", "Left", "Right", "Up", "Down".
// "" for a key without a name here.
std::string_view keyName(SDL_Scancode code);
// The key of a name (the main one where two share it); SDL_SCANCODE_UNKNOWN for an unknown name.
SDL_Scancode keyCode(std::string_view name);
// Every name, for messages: "Enter, Space, Escape, ...".
const std::string& keyNames();

} // namespace tw
