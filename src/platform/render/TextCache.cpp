/*
 * Turns label strings into SDL textures and keeps them in a map keyed by text, size, wrap width
 * and alignment. get() stamps an entry with the current frame number; endFrame() advances that
 * number and frees entries whose stamp has grown too old. Font work goes through ready(), which
 * runs the font finder on the first call and then drops it.
 */
#include "platform/render/TextCache.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>

#include "platform/core/Log.h"
#include "platform/data/Settings.h"

namespace tw {

namespace {

bool readable(const std::string& path) { return !path.empty() && std::ifstream(path, std::ios::binary).good(); }

// Returns an empty string when the pipe cannot be opened or the command prints nothing; readable()
// then rejects it and locateFont() moves on.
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

// An entry last used in frame 10 survives while frame_ is at most 130 and is released when
// endFrame() makes it 131.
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
    : TextCache(
          renderer, [path = std::move(fontPath)] { return path; }, log) {}

TextCache::TextCache(SDL_Renderer* renderer, std::function<std::string()> findFont, Log& log)
    : renderer_(renderer), findFont_(std::move(findFont)), log_(log) {}

bool TextCache::ready() {
    if (findFont_) {
        const std::string path = findFont_();
        // Cleared before the result is known, so a failed search is neither repeated nor warned
        // about again: face_ then stays null.
        findFont_ = nullptr;
        if (path.empty()) log_.warn("render: no font found (set render.font); labels are not drawn");
        else face_ = FontFace::open(path, log_);
    }
    return face_ != nullptr;
}

namespace {

void release(const TextCache::Text& t) {
    if (t.texture) SDL_DestroyTexture(t.texture);
    SDL_FreeSurface(const_cast<SDL_Surface*>(t.pixels));
}

} // namespace

// Must run while the renderer still exists, because SDL_DestroyRenderer frees the renderer's
// textures itself.
TextCache::~TextCache() {
    for (auto& [key, e] : entries_) release(e.text);
}

int TextCache::measure(const std::string& text, int pixelSize) {
    if (!ready() || text.empty()) return 0;
    return face_->measure(text, pixelSize);
}

bool TextCache::hasGlyph(std::uint32_t codePoint) { return ready() && face_->hasGlyph(codePoint); }

// The returned pointers are borrowed from the cache: they hold only until endFrame() drops the
// entry or the cache is destroyed.
TextCache::Text TextCache::get(const std::string& text, int pixelSize, int wrapWidth, const std::string& align) {
    if (text.empty()) return {};
    auto key = std::make_tuple(text, pixelSize, wrapWidth, align);
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        it->second.lastUsed = frame_;
        return it->second.text;
    }
    if (!ready()) return {};
    SDL_Surface* s = face_->render(text, pixelSize, wrapWidth, align);
    Entry e;
    e.lastUsed = frame_;
    if (s && s->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(s);
        s = converted;
    }
    if (s) {
        // The software renderer's texture holds the same pixels: a picture drawn in bands blits from these.
        e.text.texture = SDL_CreateTextureFromSurface(renderer_, s);
        e.text.width = s->w;
        e.text.height = s->h;
        if (e.text.texture) {
            SDL_SetTextureBlendMode(e.text.texture, SDL_BLENDMODE_BLEND);
            e.text.pixels = s;
        } else {
            SDL_FreeSurface(s);
        }
    }
    // A failed render is stored too, with a null texture, so it is not tried again until the entry
    // ages out.
    entries_[key] = e;
    return e.text;
}

void TextCache::endFrame() {
    ++frame_;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            release(it->second.text);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace tw
