#include "platform/render/TextCache.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>

#include "platform/data/Settings.h"
#include "platform/core/Log.h"

namespace tw {

namespace {

bool readable(const std::string& path) { return !path.empty() && std::ifstream(path, std::ios::binary).good(); }

std::string askFontconfig() {
    std::string out;
    if (FILE* p = popen("fc-match -f '%{file}' 'DejaVu Sans' 2>/dev/null", "r")) {
        std::array<char, 512> buf{};
        while (std::fgets(buf.data(), static_cast<int>(buf.size()), p)) out += buf.data();
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

constexpr int kKeepFrames = 120;

} // namespace

std::string locateFont(const Settings* settings) {
    if (settings && settings->has("render.font")) {
        const std::string chosen = settings->text("render.font");
        if (readable(chosen)) return chosen;
    }
    if (const std::string found = askFontconfig(); readable(found)) return found;
    const std::string debian = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    return readable(debian) ? debian : std::string();
}

TextCache::TextCache(SDL_Renderer* renderer, std::string fontPath, Log& log)
    : TextCache(renderer, [path = std::move(fontPath)] { return path; }, log) {}

TextCache::TextCache(SDL_Renderer* renderer, std::function<std::string()> findFont, Log& log)
    : renderer_(renderer), findFont_(std::move(findFont)), log_(log) {}

bool TextCache::ready() {
    if (findFont_) {
        fontPath_ = findFont_();
        findFont_ = nullptr;
        if (fontPath_.empty()) {
            log_.write("render: no font found (set render.font); labels are not drawn");
        } else if (TTF_Init() != 0) {
            log_.write(std::string("render: text unavailable: ") + TTF_GetError());
            fontPath_.clear();
        } else {
            ttfReady_ = true;
        }
    }
    return !fontPath_.empty();
}

TextCache::~TextCache() {
    for (auto& [key, e] : entries_)
        if (e.text.texture) SDL_DestroyTexture(e.text.texture);
    for (auto& [size, f] : fonts_)
        if (f) TTF_CloseFont(f);
    if (ttfReady_) TTF_Quit();
}

TTF_Font* TextCache::font(int pixelSize) {
    if (!ready()) return nullptr;
    pixelSize = std::clamp(pixelSize, 4, 512);
    auto it = fonts_.find(pixelSize);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(fontPath_.c_str(), pixelSize);
    if (!f) {
        log_.write("render: cannot open font '" + fontPath_ + "': " + TTF_GetError());
        fontPath_.clear();
    }
    fonts_[pixelSize] = f;
    return f;
}

int TextCache::measure(const std::string& text, int pixelSize) {
    TTF_Font* f = font(pixelSize);
    int w = 0, h = 0;
    if (!f || text.empty() || TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0) return 0;
    return w;
}

bool TextCache::hasGlyph(std::uint32_t codePoint) {
    TTF_Font* f = font(32);
    return f && TTF_GlyphIsProvided32(f, codePoint) != 0;
}

TextCache::Text TextCache::get(const std::string& text, int pixelSize, int wrapWidth, const std::string& align) {
    if (text.empty()) return {};
    auto key = std::make_tuple(text, pixelSize, wrapWidth, align);
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        it->second.lastUsed = frame_;
        return it->second.text;
    }
    TTF_Font* f = font(pixelSize);
    if (!f) return {};
    TTF_SetFontWrappedAlign(f, align == "left" ? TTF_WRAPPED_ALIGN_LEFT
                               : align == "right" ? TTF_WRAPPED_ALIGN_RIGHT
                                                  : TTF_WRAPPED_ALIGN_CENTER);
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), white, static_cast<Uint32>(std::max(wrapWidth, 0)));
    Entry e;
    e.lastUsed = frame_;
    if (s) {
        e.text.texture = SDL_CreateTextureFromSurface(renderer_, s);
        e.text.width = s->w;
        e.text.height = s->h;
        SDL_FreeSurface(s);
        if (e.text.texture) SDL_SetTextureBlendMode(e.text.texture, SDL_BLENDMODE_BLEND);
    }
    entries_[key] = e;
    return e.text;
}

void TextCache::endFrame() {
    ++frame_;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            if (it->second.text.texture) SDL_DestroyTexture(it->second.text.texture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace tw
