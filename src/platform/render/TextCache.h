#pragma once
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "platform/render/FontFace.h"

namespace tw {

class Log;
class Settings;

// The font file for labels: the setting "render.font" when present, else what fontconfig names for
// "DejaVu Sans", else the usual Debian path. "" when none of them is a readable file.
std::string locateFont(const Settings* settings);

// Renders label texts with one font file at any pixel size, white on transparent (tinted when drawn),
// and keeps each text's texture while it is drawn in recent frames. The font file is looked for when text
// is first needed, so a run that draws none never looks.
class TextCache {
public:
    TextCache(SDL_Renderer* renderer, std::string fontPath, Log& log);
    TextCache(SDL_Renderer* renderer, std::function<std::string()> findFont, Log& log);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    struct Text {
        SDL_Texture* texture = nullptr;
        const SDL_Surface* pixels = nullptr; // the texture's pixels, ARGB8888, kept with it
        int width = 0;
        int height = 0;
    };
    // The text at `pixelSize`, wrapped at `wrapWidth` pixels (0: one line per '\n'-separated line),
    // lines aligned by `align` ("left", "center", "right"). Null texture for empty text or no font.
    Text get(const std::string& text, int pixelSize, int wrapWidth, const std::string& align);
    // Width in pixels of the text on one line at `pixelSize` (0 without a font).
    int measure(const std::string& text, int pixelSize);
    // Drops the textures not drawn in the last few frames.
    void endFrame();
    bool hasFont() { return ready(); }
    // True when the font has a glyph for the code point (DejaVu Sans has Cyrillic).
    bool hasGlyph(std::uint32_t codePoint);

private:
    // Finds and opens the font the first time; true while a font can be used.
    bool ready();
    SDL_Renderer* renderer_;
    std::function<std::string()> findFont_; // empty once asked
    Log& log_;
    std::unique_ptr<FontFace> face_;
    struct Entry {
        Text text;
        std::uint64_t lastUsed = 0;
    };
    std::map<std::tuple<std::string, int, int, std::string>, Entry> entries_;
    std::uint64_t frame_ = 0;
};

} // namespace tw
