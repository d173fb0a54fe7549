/*
 * Translates between SDL scancodes and key names in both directions. Letters and digits are worked
 * out from their position in kLetters and kDigits; the other keys come from the kNamed table,
 * searched in order. The views keyName returns point into constants, so they stay valid for the
 * whole run.
 */
#include "platform/input/Keys.h"

#include <array>
#include <string>

namespace tw {

namespace {

struct Named {
    std::string_view name;
    SDL_Scancode code;
};

// Named keys beyond the letters and digits; the first of a name is its main key.
constexpr std::array kNamed{
    Named{"Enter", SDL_SCANCODE_RETURN},
    Named{"Enter", SDL_SCANCODE_KP_ENTER},
    Named{"Space", SDL_SCANCODE_SPACE},
    Named{"Escape", SDL_SCANCODE_ESCAPE},
    Named{"Backspace", SDL_SCANCODE_BACKSPACE},
    Named{"Tab", SDL_SCANCODE_TAB},
    Named{"Left", SDL_SCANCODE_LEFT},
    Named{"Right", SDL_SCANCODE_RIGHT},
    Named{"Up", SDL_SCANCODE_UP},
    Named{"Down", SDL_SCANCODE_DOWN},
};

constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kDigits = "0123456789";

// SDL numbers the top-row digits 1..9, 0 and the keypad's likewise.
SDL_Scancode digitCode(std::size_t d, bool keypad) {
    const int base = keypad ? SDL_SCANCODE_KP_1 : SDL_SCANCODE_1;
    // 0 comes after 9 in that order, so it gets offset 9, while 1 to 9 get 0 to 8.
    return static_cast<SDL_Scancode>(base + (d == 0 ? 9 : static_cast<int>(d) - 1));
}

} // namespace

std::string_view keyName(SDL_Scancode code) {
    // The letter scancodes run from A to Z without gaps, so the offset is the index into kLetters:
    // SDL_SCANCODE_C gives 2, which is "C".
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return kLetters.substr(code - SDL_SCANCODE_A, 1);
    for (std::size_t d = 0; d < kDigits.size(); ++d)
        if (code == digitCode(d, false) || code == digitCode(d, true)) return kDigits.substr(d, 1);
    for (const Named& n : kNamed)
        if (n.code == code) return n.name;
    return {};
}

SDL_Scancode keyCode(std::string_view name) {
    // Only capitals are listed, so "a" ends as SDL_SCANCODE_UNKNOWN. A digit gives its top-row
    // key, so a keypad digit turned into a name and back becomes the top-row one.
    if (name.size() == 1) {
        if (auto l = kLetters.find(name[0]); l != std::string_view::npos)
            return static_cast<SDL_Scancode>(SDL_SCANCODE_A + static_cast<int>(l));
        if (auto d = kDigits.find(name[0]); d != std::string_view::npos) return digitCode(d, false);
    }
    for (const Named& n : kNamed)
        if (n.name == name) return n.code;
    return SDL_SCANCODE_UNKNOWN;
}

const std::string& keyNames() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::string all = [] {
        std::string out;
        // A name already in the text with its comma is skipped, which lists "Enter" once though
        // the table has it twice.
        for (const Named& n : kNamed)
            if (out.find(std::string(n.name) + ",") == std::string::npos) out += std::string(n.name) + ", ";
        return out + "0-9, A-Z";
    }();
    return all;
}

} // namespace tw
