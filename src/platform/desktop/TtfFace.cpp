/*
 * Draws and measures text through SDL_ttf, with one face per font path that opens a TTF_Font for
 * each pixel size on first use. Rendering, measuring and glyph checks all go through the same size
 * cache. Each face holds one TTF_Init, made in `open` before the face exists and given back by its
 * destructor.
 */
#include "platform/render/FontFace.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <map>

#include "platform/core/Log.h"

namespace tw {

namespace {

class TtfFace : public FontFace {
public:
    explicit TtfFace(std::string path) : path_(std::move(path)) {}
    ~TtfFace() override {
        for (auto& [size, f] : fonts_)
            if (f) TTF_CloseFont(f);
        // Comes after the fonts are closed, since TTF_CloseFont needs the library still running.
        TTF_Quit();
    }

    TTF_Font* font(int pixelSize) {
        pixelSize = std::clamp(pixelSize, 4, 512);
        auto it = fonts_.find(pixelSize);
        if (it != fonts_.end()) return it->second;
        // A failed open is stored as null too, so that size is not tried again and callers must
        // check for null.
        return fonts_[pixelSize] = TTF_OpenFont(path_.c_str(), pixelSize);
    }

    SDL_Surface* render(const std::string& text, int pixelSize, int wrapWidth, const std::string& align) override {
        TTF_Font* f = font(pixelSize);
        if (!f) return nullptr;
        TTF_SetFontWrappedAlign(f, align == "left"    ? TTF_WRAPPED_ALIGN_LEFT
                                   : align == "right" ? TTF_WRAPPED_ALIGN_RIGHT
                                                      : TTF_WRAPPED_ALIGN_CENTER);
        const SDL_Color white{255, 255, 255, 255};
        // A negative width becomes 0, with which SDL_ttf breaks lines only at newlines.
        return TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), white, static_cast<Uint32>(std::max(wrapWidth, 0)));
    }

    int measure(const std::string& text, int pixelSize) override {
        TTF_Font* f = font(pixelSize);
        int w = 0, h = 0;
        if (!f || TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0) return 0;
        return w;
    }

    bool hasGlyph(std::uint32_t codePoint) override {
        TTF_Font* f = font(32);
        return f && TTF_GlyphIsProvided32(f, codePoint) != 0;
    }

private:
    std::string path_;
    std::map<int, TTF_Font*> fonts_;
};

} // namespace

std::unique_ptr<FontFace> FontFace::open(const std::string& path, Log& log) {
    if (TTF_Init() != 0) {
        log.warn(std::string("render: text unavailable: ") + TTF_GetError());
        return nullptr;
    }
    auto face = std::make_unique<TtfFace>(path);
    if (!face->font(32)) {
        log.warn("render: cannot open font '" + path + "': " + TTF_GetError());
        return nullptr; // the face's destructor balances TTF_Init
    }
    return face;
}

} // namespace tw
