// Label text in the browser build: glyphs from the font file through stb_truetype, laid out the way the
// desktop's SDL_ttf lays them out (one em = the pixel size, lines apart by the font's line gap, words
// wrapped at spaces, each line aligned in the widest one).
#include "platform/render/FontFace.h"

#include <SDL.h>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/core/Log.h"

namespace tw {

namespace {

// Decodes one code point per round; bytes that cannot start a sequence, or a sequence cut off by
// the end of the text, become U+FFFD.
std::vector<std::uint32_t> decodeUtf8(const std::string& s) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The high bits of the first byte tell how many bytes follow; -1 marks a byte that cannot
        // come first, such as a lone continuation byte.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
            out.push_back(0xfffd);
            // Skipping just one byte lets decoding pick up again at the next valid start.
            ++i;
            continue;
        }
        // The mask drops the length bits of the first byte. For C3 A9, extra is 1, so C3 & 1F
        // gives 3, and (3 << 6) | 29 gives E9, which is é.
        std::uint32_t cp = extra == 0 ? c : c & (0x3f >> extra);
        for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// A font face that keeps the whole font file in memory and rasterises from it on every call, with
// no glyph cache. Drawing and measuring share metrics() and the same pen steps, so a measured
// width matches the drawn one.
class StbFace : public FontFace {
public:
    bool load(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        // The bytes must be in their final place before stbtt_InitFont, which stores a pointer to
        // them rather than a copy.
        data_.assign(std::istreambuf_iterator<char>(in), {});
        const auto* bytes = reinterpret_cast<const unsigned char*>(data_.data());
        return !data_.empty() && stbtt_InitFont(&info_, bytes, stbtt_GetFontOffsetForIndex(bytes, 0)) != 0;
    }

    // Lays the text out, gathers glyph coverage in an 8-bit buffer, then writes it as the alpha of
    // white pixels. The surface is as wide as the widest line, not as wrapWidth, and passes to the
    // caller to free. Text without any width, such as an empty string, gives null.
    SDL_Surface* render(const std::string& text, int pixelSize, int wrapWidth, const std::string& align) override {
        const Metrics m = metrics(pixelSize);
        const std::vector<std::vector<std::uint32_t>> lines = layout(decodeUtf8(text), m, wrapWidth);
        int width = 0;
        std::vector<int> widths;
        for (const auto& l : lines) width = std::max(width, widths.emplace_back(lineWidth(l, m)));
        // The last line adds its full height instead of a skip: 3 lines with a skip of 22 and a
        // height of 20 need 64 pixels. layout() returns at least one line, so the subtraction
        // cannot wrap round.
        const int height = m.lineSkip * static_cast<int>(lines.size() - 1) + m.lineHeight;
        if (width <= 0 || height <= 0) return nullptr;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!s) return nullptr;
        std::vector<unsigned char> cover(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        for (std::size_t n = 0; n < lines.size(); ++n) {
            // The room this line leaves beside the widest one; centring halves it in whole pixels,
            // so a slack of 5 starts the line at 2.
            const int slack = width - widths[n];
            float x = align == "left"    ? 0.0f
                      : align == "right" ? static_cast<float>(slack)
                                         : static_cast<float>(slack / 2);
            const int baseline = static_cast<int>(n) * m.lineSkip + m.ascent;
            int previous = 0;
            for (std::uint32_t cp : lines[n]) {
                const int glyph = stbtt_FindGlyphIndex(&info_, static_cast<int>(cp));
                // Kerning moves the pen before the glyph is placed. Glyph 0, the font's missing
                // glyph, counts as no previous one, as in lineWidth().
                if (previous) x += m.scale * static_cast<float>(stbtt_GetGlyphKernAdvance(&info_, previous, glyph));
                int advance = 0, bearing = 0;
                stbtt_GetGlyphHMetrics(&info_, glyph, &advance, &bearing);
                int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                // The pen's fraction goes into the rasteriser and its whole part into the
                // position: at x = 10.25 the glyph is drawn shifted by 0.25 and placed from column
                // 10. Rounding the pen instead would make the letter spacing uneven.
                const float shift = x - std::floor(x);
                stbtt_GetGlyphBitmapBoxSubpixel(&info_, glyph, m.scale, m.scale, shift, 0, &x0, &y0, &x1, &y1);
                const int gw = x1 - x0, gh = y1 - y0;
                if (gw > 0 && gh > 0) {
                    std::vector<unsigned char> bitmap(static_cast<std::size_t>(gw) * static_cast<std::size_t>(gh));
                    stbtt_MakeGlyphBitmapSubpixel(&info_, bitmap.data(), gw, gh, gw, m.scale, m.scale, shift, 0, glyph);
                    // The box is relative to the pen and the baseline with y pointing down, so y0
                    // is negative for what rises above the baseline.
                    const int left = static_cast<int>(std::floor(x)) + x0, top = baseline + y0;
                    for (int gy = 0; gy < gh; ++gy) {
                        const int py = top + gy;
                        // Glyph boxes may reach past the advance widths that sized the surface,
                        // for example with a negative left bearing, so pixels outside are dropped.
                        if (py < 0 || py >= height) continue;
                        for (int gx = 0; gx < gw; ++gx) {
                            const int px = left + gx;
                            if (px < 0 || px >= width) continue;
                            unsigned char& c = cover[static_cast<std::size_t>(py) * static_cast<std::size_t>(width) +
                                                     static_cast<std::size_t>(px)];
                            // Taking the larger value keeps a neighbour's overlapping box from
                            // erasing ink already there, and cannot overflow a byte as a sum
                            // could.
                            c = std::max(c, bitmap[static_cast<std::size_t>(gy) * static_cast<std::size_t>(gw) +
                                                   static_cast<std::size_t>(gx)]);
                        }
                    }
                }
                x += m.scale * static_cast<float>(advance);
                previous = glyph;
            }
        }
        for (int y = 0; y < height; ++y) {
            // Rows are found by pitch, in bytes, because SDL may pad them beyond width * 4.
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < width; ++x)
                row[x] =
                    (static_cast<std::uint32_t>(cover[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                                      static_cast<std::size_t>(x)])
                     << 24) |
                    0xffffffu;
        }
        return s;
    }

    // Takes the text as a single line: nothing is split or wrapped here.
    int measure(const std::string& text, int pixelSize) override {
        return lineWidth(decodeUtf8(text), metrics(pixelSize));
    }

    bool hasGlyph(std::uint32_t codePoint) override {
        // stb_truetype returns index 0 for a code point the font does not map.
        return stbtt_FindGlyphIndex(&info_, static_cast<int>(codePoint)) != 0;
    }

private:
    struct Metrics {
        float scale = 0;
        int ascent = 0, lineHeight = 0, lineSkip = 0;
    };

    // Font units to pixels for one size. With 1000 units per em, ascent 800, descent -200, gap 90
    // and size 20, the scale is 0.02, the ascent 16, the line height 20 and the skip 22 (21.8
    // rounded).
    Metrics metrics(int pixelSize) const {
        Metrics m;
        // Sizes outside 4 to 512 are drawn and measured at the nearest bound.
        m.scale = stbtt_ScaleForMappingEmToPixels(&info_, static_cast<float>(std::clamp(pixelSize, 4, 512)));
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&info_, &ascent, &descent, &gap);
        m.ascent = static_cast<int>(std::ceil(static_cast<float>(ascent) * m.scale));
        // The font's descent is negative below the baseline, hence the sign change; rounding both
        // parts up keeps partly covered edge rows inside the line.
        m.lineHeight = m.ascent + static_cast<int>(std::ceil(static_cast<float>(-descent) * m.scale));
        m.lineSkip = static_cast<int>(std::lround(static_cast<float>(ascent - descent + gap) * m.scale));
        return m;
    }

    // Must advance the pen exactly as render() does, or the alignment and the surface width no
    // longer fit the drawn glyphs.
    int lineWidth(const std::vector<std::uint32_t>& line, const Metrics& m) const {
        float x = 0;
        int previous = 0;
        for (std::uint32_t cp : line) {
            const int glyph = stbtt_FindGlyphIndex(&info_, static_cast<int>(cp));
            if (previous) x += m.scale * static_cast<float>(stbtt_GetGlyphKernAdvance(&info_, previous, glyph));
            int advance = 0, bearing = 0;
            stbtt_GetGlyphHMetrics(&info_, glyph, &advance, &bearing);
            x += m.scale * static_cast<float>(advance);
            previous = glyph;
        }
        return static_cast<int>(std::ceil(x));
    }

    // Lines at each '\n'; with a wrap width, words move to a new line when the line would grow past it.
    std::vector<std::vector<std::uint32_t>> layout(const std::vector<std::uint32_t>& text, const Metrics& m,
                                                   int wrapWidth) const {
        std::vector<std::vector<std::uint32_t>> lines(1);
        for (std::uint32_t cp : text) {
            if (cp == '\n') lines.emplace_back();
            else if (cp != '\r') lines.back().push_back(cp);
        }
        if (wrapWidth <= 0) return lines;
        std::vector<std::vector<std::uint32_t>> wrapped;
        for (const auto& line : lines) {
            std::vector<std::uint32_t> current;
            std::size_t i = 0;
            // The <= gives an empty line one pass, so blank lines survive wrapping. A space at the
            // end likewise yields one last empty word.
            while (i <= line.size()) {
                std::size_t end = i;
                while (end < line.size() && line[end] != ' ') ++end;
                std::vector<std::uint32_t> candidate = current;
                if (!candidate.empty()) candidate.push_back(' ');
                candidate.insert(candidate.end(), line.begin() + static_cast<std::ptrdiff_t>(i),
                                 line.begin() + static_cast<std::ptrdiff_t>(end));
                // At 10 pixels per character and a wrap width of 50, "aa bb cc" keeps "aa bb"
                // (exactly 50) and moves "cc" down. A word wider than the limit is never split: it
                // gets a line of its own and overruns.
                if (!current.empty() && lineWidth(candidate, m) > wrapWidth) {
                    wrapped.push_back(current);
                    current.assign(line.begin() + static_cast<std::ptrdiff_t>(i),
                                   line.begin() + static_cast<std::ptrdiff_t>(end));
                } else {
                    current = std::move(candidate);
                }
                i = end + 1;
            }
            wrapped.push_back(current);
        }
        return wrapped;
    }

    // info_ points into these bytes, so they must not change or move once load() has succeeded.
    std::string data_;
    stbtt_fontinfo info_{};
};

} // namespace

// Gives null after a warning when the file cannot be read, is empty or is not a font stb_truetype
// accepts.
std::unique_ptr<FontFace> FontFace::open(const std::string& path, Log& log) {
    auto face = std::make_unique<StbFace>();
    if (!face->load(path)) {
        log.warn("render: cannot open font '" + path + "'");
        return nullptr;
    }
    return face;
}

} // namespace tw
