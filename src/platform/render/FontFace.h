#pragma once
#include <cstdint>
#include <memory>
#include <string>

struct SDL_Surface;

namespace tw {

class Log;

// One font file at any pixel size, drawn white on transparent. Natively SDL_ttf (desktop/TtfFace.cpp), in the
// browser stb_truetype (web/StbFace.cpp): the build picks one.
class FontFace {
public:
    // The face, or null after one "render: " log line when the file cannot be used.
    static std::unique_ptr<FontFace> open(const std::string& path, Log& log);
    virtual ~FontFace() = default;

    // The text at `pixelSize`, wrapped at `wrapWidth` pixels (0: one line per '\n'-separated line), lines
    // aligned by `align` ("left", "center", "right"); a 32-bit surface the caller frees, or null.
    virtual SDL_Surface* render(const std::string& text, int pixelSize, int wrapWidth, const std::string& align) = 0;
    // Width in pixels of the text on one line.
    virtual int measure(const std::string& text, int pixelSize) = 0;
    virtual bool hasGlyph(std::uint32_t codePoint) = 0;
};

} // namespace tw
