#include "platform/render/BandRasteriser.h"

#include <stdexcept>
#include <string>

namespace tw {

namespace {

bool same(SDL_Color x, SDL_Color y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }

// Rows of this many pixels keep a band of a 1280-wide picture within a core's second-level cache.
constexpr int kBandRows = 32;

// The part of the picture drawing may touch: the band's rows, inside the clip when one is set.
struct Box {
    int x0, y0, x1, y1;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

Box intersect(Box a, Box b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

Box boxOf(const SDL_Rect& r) {
    // As SDL_IntersectRect sees a rectangle: an empty one covers nothing.
    if (r.w <= 0 || r.h <= 0) return {0, 0, 0, 0};
    return {r.x, r.y, static_cast<int>(std::min<long long>(static_cast<long long>(r.x) + r.w, 1 << 30)),
            static_cast<int>(std::min<long long>(static_cast<long long>(r.y) + r.h, 1 << 30))};
}

// SDL's blend of one colour over a pixel: the colour premultiplied by its alpha once, then each channel
// (alpha too) as c + d × (255 − a) / 255, with integer division.
struct Blend {
    unsigned r, g, b, a, inva;
    explicit Blend(SDL_Color c)
        : r(c.r * c.a / 255u), g(c.g * c.a / 255u), b(c.b * c.a / 255u), a(c.a), inva(255u - c.a) {}
    void row(Uint32* p, int n) const {
        for (int i = 0; i < n; ++i) {
            const Uint32 d = p[i];
            const unsigned dr = (d >> 16) & 0xff, dg = (d >> 8) & 0xff, db = d & 0xff, da = d >> 24;
            p[i] = ((inva * da / 255 + a) << 24) | ((inva * dr / 255 + r) << 16) | ((inva * dg / 255 + g) << 8) |
                   (inva * db / 255 + b);
        }
    }
};

// SDL's blit of a tinted or faded texture with blending, which its generic blitter does on every machine:
// colour and alpha multiplied by the modulation, the colour by the alpha, then c + d × (255 − a) / 255 for
// each channel, all with integer division. A pixel left transparent changes nothing and is skipped.
void modulatedBlend(const SDL_Surface& texture, const SDL_Rect& at, SDL_Color mod, int x0, int y0, int x1, int y1,
                    Uint8* pixels, int pitch) {
    const unsigned mr = mod.r, mg = mod.g, mb = mod.b, ma = mod.a;
    for (int y = y0; y < y1; ++y) {
        const auto* src = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(texture.pixels) +
                                                          static_cast<std::ptrdiff_t>(y - at.y) * texture.pitch) -
                          at.x;
        auto* dst = reinterpret_cast<Uint32*>(pixels + static_cast<std::ptrdiff_t>(y) * pitch);
        for (int x = x0; x < x1; ++x) {
            const Uint32 s = src[x];
            const unsigned sa = (s >> 24) * ma / 255;
            if (sa == 0) continue;
            const unsigned sr = ((s >> 16) & 0xff) * mr / 255 * sa / 255, sg = ((s >> 8) & 0xff) * mg / 255 * sa / 255,
                           sb = (s & 0xff) * mb / 255 * sa / 255, inva = 255 - sa;
            const Uint32 d = dst[x];
            dst[x] = ((sa + inva * (d >> 24) / 255) << 24) | ((sr + inva * ((d >> 16) & 0xff) / 255) << 16) |
                     ((sg + inva * ((d >> 8) & 0xff) / 255) << 8) | (sb + inva * (d & 0xff) / 255);
        }
    }
}

// A span of one row as SDL stores a rectangle given in ints: through float, at least one pixel wide.
SDL_Rect storedSpan(int row, int from, int to) {
    const int x = static_cast<int>(static_cast<float>(from));
    const int w = std::max(static_cast<int>(static_cast<float>(to - from)), 1);
    return {x, row, w, 1};
}

} // namespace

BandRasteriser::BandRasteriser(SDL_Surface* target, int threads) : target_(target), pool_(threads) {
    if (!target || target->format->format != SDL_PIXELFORMAT_ARGB8888)
        throw std::invalid_argument("render: bands need an ARGB8888 picture");
    for (int top = 0; top < target->h; top += kBandRows) {
        const int bottom = std::min(top + kBandRows, target->h);
        SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(
            static_cast<Uint8*>(target->pixels) + static_cast<std::ptrdiff_t>(top) * target->pitch, target->w,
            bottom - top, 32, target->pitch, SDL_PIXELFORMAT_ARGB8888);
        if (!view) {
            for (Band& b : bands_) SDL_FreeSurface(b.view);
            throw std::runtime_error(std::string("render: cannot make a band: ") + SDL_GetError());
        }
        bands_.push_back({top, bottom, view});
    }
}

BandRasteriser::~BandRasteriser() {
    for (Band& b : bands_) {
        if (b.sdl) SDL_DestroyRenderer(b.sdl);
        SDL_FreeSurface(b.view);
    }
}

void BandRasteriser::makeRenderers() {
    for (Band& b : bands_) {
        if (b.sdl) continue;
        b.sdl = SDL_CreateSoftwareRenderer(b.view);
        if (!b.sdl) throw std::runtime_error(std::string("render: no software renderer for a band: ") + SDL_GetError());
        // The viewport puts the band's first row at its place in the picture: SDL adds it in whole pixels
        // after taking the positions, so each pixel comes out as it would on the whole picture.
        const SDL_Rect viewport{0, -b.top, target_->w, target_->h};
        SDL_RenderSetViewport(b.sdl, &viewport);
    }
}

void BandRasteriser::draw(const DrawList& list) {
    if (list.needsSdl() || list.width() != target_->w || list.height() != target_->h) return;
    if (list.hasGeometry()) makeRenderers();
    pool_.run(static_cast<int>(bands_.size()), [&](int i) { drawBand(list, bands_[static_cast<std::size_t>(i)]); });
}

void BandRasteriser::drawBand(const DrawList& list, const Band& band) const {
    auto* const pixels = static_cast<Uint8*>(target_->pixels);
    const int pitch = target_->pitch;
    auto row = [&](int y) { return reinterpret_cast<Uint32*>(pixels + static_cast<std::ptrdiff_t>(y) * pitch); };
    const Box whole{0, band.top, target_->w, band.bottom};
    Box area = whole;
    const SDL_Rect* clip = nullptr;

    // One span of one colour, as SDL_FillRect or SDL_BlendFillRect draws it.
    auto fill = [&](const SDL_Rect& r, SDL_BlendMode blend, Uint32 mapped, const Blend& mix) {
        const Box b = intersect(boxOf(r), area);
        if (b.empty()) return;
        for (int y = b.y0; y < b.y1; ++y) {
            Uint32* p = row(y) + b.x0;
            if (blend == SDL_BLENDMODE_NONE) std::fill_n(p, b.x1 - b.x0, mapped);
            else mix.row(p, b.x1 - b.x0);
        }
    };

    for (const DrawList::Command& c : list.commands()) {
        if (c.kind == DrawList::Kind::Clip) {
            area = c.on ? intersect(whole, intersect(boxOf(c.rect), {0, 0, target_->w, target_->h})) : whole;
            clip = c.on ? &c.rect : nullptr;
            continue;
        }
        if (c.kind == DrawList::Kind::Triangles
                ? c.hi < static_cast<float>(band.top) - 1 || c.lo > static_cast<float>(band.bottom) + 1
                : c.bottom <= band.top || c.top >= band.bottom)
            continue;
        switch (c.kind) {
        case DrawList::Kind::Clear: {
            // A clear ignores the clip.
            const Uint32 mapped = SDL_MapRGBA(target_->format, c.color.r, c.color.g, c.color.b, c.color.a);
            for (int y = band.top; y < band.bottom; ++y) std::fill_n(row(y), target_->w, mapped);
            break;
        }
        case DrawList::Kind::Rects: {
            const Uint32 mapped = SDL_MapRGBA(target_->format, c.color.r, c.color.g, c.color.b, c.color.a);
            const Blend mix(c.color);
            for (std::uint32_t i = c.first; i < c.first + c.count; ++i) fill(list.rects()[i], c.blend, mapped, mix);
            break;
        }
        case DrawList::Kind::Triangles: {
            if (area.empty()) break;
            const Uint32 mapped = SDL_MapRGBA(target_->format, c.color.r, c.color.g, c.color.b, c.color.a);
            const Blend mix(c.color);
            const std::vector<Vec2>& corners = list.corners();
            for (std::uint32_t t = c.first; t < c.first + c.count; ++t) {
                const Vec2 a = corners[3 * t], b = corners[3 * t + 1], d = corners[3 * t + 2];
                if (d.y < static_cast<float>(area.y0) - 1 || a.y > static_cast<float>(area.y1) + 1) continue;
                triangleRows(a, b, d, area.y0, area.y1 - 1,
                             [&](int y, int from, int to) { fill(storedSpan(y, from, to), c.blend, mapped, mix); });
            }
            break;
        }
        case DrawList::Kind::Texture: {
            if (!c.on || area.empty()) break;
            const SDL_Color white{255, 255, 255, 255};
            if (c.blend == SDL_BLENDMODE_BLEND && !same(c.color, white)) {
                const long long right = static_cast<long long>(c.rect.x) + c.pixels->w,
                                bottom = static_cast<long long>(c.rect.y) + c.pixels->h;
                const int x0 = std::max(c.rect.x, area.x0), y0 = std::max(c.rect.y, area.y0);
                const int x1 = static_cast<int>(std::min<long long>(right, area.x1));
                const int y1 = static_cast<int>(std::min<long long>(bottom, area.y1));
                if (x1 > x0 && y1 > y0) modulatedBlend(*c.pixels, c.rect, c.color, x0, y0, x1, y1, pixels, pitch);
                break;
            }
            // Otherwise SDL's own blit (for a plain texture it picks one by the processor), on a view of the
            // texture's pixels that only this band uses: the blitter keeps its state in the source surface.
            auto* src = const_cast<SDL_Surface*>(c.pixels);
            SDL_Surface* view =
                SDL_CreateRGBSurfaceWithFormatFrom(src->pixels, src->w, src->h, 32, src->pitch, src->format->format);
            if (!view) break;
            SDL_SetSurfaceColorMod(view, c.color.r, c.color.g, c.color.b);
            SDL_SetSurfaceAlphaMod(view, c.color.a);
            SDL_SetSurfaceBlendMode(view, c.blend);
            const SDL_Rect bandClip{area.x0, area.y0 - band.top, area.x1 - area.x0, area.y1 - area.y0};
            SDL_SetClipRect(band.view, &bandClip);
            SDL_Rect from{0, 0, src->w, src->h};
            SDL_Rect to{c.rect.x, c.rect.y - band.top, c.rect.w, c.rect.h};
            SDL_BlitSurface(view, &from, band.view, &to);
            SDL_FreeSurface(view);
            break;
        }
        case DrawList::Kind::Geometry:
            if (area.empty() || !band.sdl) break;
            SDL_RenderSetClipRect(band.sdl, clip);
            SDL_SetRenderDrawBlendMode(band.sdl, c.blend);
            SDL_RenderGeometry(band.sdl, nullptr, list.vertices().data() + c.first, static_cast<int>(c.count), nullptr,
                               0);
            SDL_RenderFlush(band.sdl); // before the next command writes the pixels itself
            break;
        case DrawList::Kind::Clip: break;
        }
    }
}

} // namespace tw
