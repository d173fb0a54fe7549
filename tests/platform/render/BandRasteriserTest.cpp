#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/render/BandRasteriser.h"
#include "platform/render/DrawList.h"

using namespace tw;

namespace {

// A picture of an odd size (several bands, the last one short), filled with a pattern first so that every
// blend has something to mix with.
struct Picture {
    SDL_Surface* surface;
    Picture(int w, int h) : surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels()[y * w + x] = (static_cast<Uint32>(x * 7 + y) & 0xff) << 24 | static_cast<Uint32>(x * 3) << 16 |
                                      static_cast<Uint32>(y * 5) << 8 | static_cast<Uint32>(x ^ y);
    }
    ~Picture() { SDL_FreeSurface(surface); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    Uint32* pixels() const { return static_cast<Uint32*>(surface->pixels); }
};

// Where two pictures first differ, or "" when every pixel (alpha too) is the same.
std::string firstDifference(const Picture& a, const Picture& b) {
    for (int y = 0; y < a.surface->h; ++y)
        for (int x = 0; x < a.surface->w; ++x) {
            const Uint32 p = a.pixels()[y * a.surface->w + x], q = b.pixels()[y * a.surface->w + x];
            if (p != q) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d): SDL %08x, bands %08x", x, y, p, q);
                return text;
            }
        }
    return "";
}

// A small texture with every kind of alpha, transparent and opaque pixels among them; white at the top as
// text comes out of the font, coloured below.
SDL_Surface* letters() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 13, 9, 32, SDL_PIXELFORMAT_ARGB8888);
    auto* p = static_cast<Uint32*>(s->pixels);
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            const Uint32 alpha = x == 0 ? 0 : x == 1 ? 255 : static_cast<Uint32>((x * 37 + y * 11) % 256);
            const Uint32 rgb =
                y < 3 ? 0xffffff : static_cast<Uint32>(x * 19 % 256 << 16 | y * 29 % 256 << 8 | (x * y * 7) % 256);
            p[y * s->w + x] = alpha << 24 | rgb;
        }
    return s;
}

// Draws `record`'s list by SDL's software renderer and in bands on 1 and 3 threads; the pictures must match.
void expectSamePictures(int w, int h, const std::function<void(DrawList&, SDL_Texture*, SDL_Surface*)>& record) {
    Picture bySdl(w, h);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(bySdl.surface);
    ASSERT_NE(sdl, nullptr);
    SDL_Surface* pixels = letters();
    SDL_Texture* texture = SDL_CreateTextureFromSurface(sdl, pixels);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    DrawList list;
    list.reset(w, h);
    record(list, texture, pixels);
    ASSERT_FALSE(list.needsSdl());
    list.play(sdl);
    SDL_RenderPresent(sdl);
    for (int threads : {1, 3}) {
        Picture inBands(w, h);
        BandRasteriser(inBands.surface, threads).draw(list);
        EXPECT_EQ(firstDifference(bySdl, inBands), "") << threads << " thread(s)";
    }
    SDL_DestroyTexture(texture);
    SDL_FreeSurface(pixels);
    SDL_DestroyRenderer(sdl);
}

SDL_Color rgba(Uint8 r, Uint8 g, Uint8 b, Uint8 a) { return {r, g, b, a}; }

SDL_BlendMode blendOf(SDL_Color c) { return c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND; }

} // namespace

TEST(BandRasteriser, EdgeCasesComeOutAsSdlDrawsThem) {
    // A table of the places where whole pixels are taken from floats, and of clipping and blending.
    expectSamePictures(97, 75, [](DrawList& l, SDL_Texture* tex, SDL_Surface* px) {
        // Rectangles: cut towards zero, at least one pixel, partly or wholly outside, translucent.
        l.rect({-0.7f, -0.7f, 10.9f, 5.5f}, rgba(200, 10, 10, 255), SDL_BLENDMODE_NONE);
        l.rect({90.5f, 70.2f, 0.2f, 0.0f}, rgba(10, 200, 10, 255), SDL_BLENDMODE_NONE);
        l.rect({20, 28, 50, 10}, rgba(10, 10, 200, 90), SDL_BLENDMODE_BLEND);
        l.rect({-50, 40, 500, 3}, rgba(255, 255, 255, 1), SDL_BLENDMODE_BLEND);
        l.rect({-500, -500, 10, 10}, rgba(255, 0, 255, 255), SDL_BLENDMODE_NONE);
        // Triangles across the band edges, a sliver, one with far corners, translucent ones.
        l.triangle({5, 20}, {60, 40}, {30, 70}, rgba(0, 255, 255, 255));
        l.triangle({40.2f, 31.5f}, {41.7f, 33.4f}, {90.1f, 32.6f}, rgba(0, 255, 255, 255));
        l.triangle({-1e6f, 60}, {1e6f, 61}, {50, 64}, rgba(255, 128, 0, 255));
        l.triangle({70, 10}, {96, 74}, {60, 74}, rgba(128, 0, 255, 100));
        l.triangle({70, 10}, {96, 74}, {60, 74}, rgba(128, 0, 255, 100));
        // Corners that are not numbers draw nothing.
        l.triangle({std::nanf(""), 10}, {20, std::nanf("")}, {30, 40}, rgba(255, 255, 0, 255));
        l.rect({std::nanf(""), 5, 10, 10}, rgba(255, 255, 0, 255), SDL_BLENDMODE_NONE);
        // Triangles of several colours, opaque and blended.
        std::vector<SDL_Vertex> v = {{{3, 3}, {255, 0, 0, 255}, {}},   {{90, 20}, {0, 255, 0, 255}, {}},
                                     {{10, 70}, {0, 0, 255, 255}, {}}, {{50, 0}, {255, 0, 0, 60}, {}},
                                     {{96, 74}, {0, 255, 0, 200}, {}}, {{0, 74}, {0, 0, 255, 130}, {}}};
        l.geometry({v.begin(), v.begin() + 3}, SDL_BLENDMODE_NONE);
        l.geometry({v.begin() + 3, v.end()}, SDL_BLENDMODE_BLEND);
        // Textures: plain, tinted, faded, over band and picture edges, at negative fractions, outside.
        for (const SDL_FRect& at : std::vector<SDL_FRect>{
                 {30.9f, 26, 13, 9}, {-5.5f, 60, 13, 9}, {90, 70, 13, 9}, {97.2f, 10, 13, 9}, {-13, -9, 13, 9}})
            l.texture(tex, px, at, rgba(255, 255, 255, 255));
        l.texture(tex, px, {44, 29, 13, 9}, rgba(255, 200, 0, 255));
        l.texture(tex, px, {58, 30, 13, 9}, rgba(255, 255, 255, 128));
        l.texture(tex, px, {72, 31, 13, 9}, rgba(0, 128, 255, 77));
        // A clip partly outside, drawing under it, a clear that ignores it, an empty clip, none again.
        const SDL_Rect clip{60, 25, 100, 20}, none{10, 10, 0, 5};
        l.clip(&clip);
        l.rect({0, 0, 97, 75}, rgba(60, 60, 60, 120), SDL_BLENDMODE_BLEND);
        l.triangle({50, 20}, {96, 30}, {55, 50}, rgba(250, 250, 0, 255));
        l.geometry({v.begin(), v.begin() + 3}, SDL_BLENDMODE_NONE);
        l.texture(tex, px, {58, 40, 13, 9}, rgba(255, 255, 255, 255));
        l.clip(&none);
        l.rect({0, 0, 97, 75}, rgba(0, 0, 0, 255), SDL_BLENDMODE_NONE);
        l.clip(nullptr);
        l.rect({0, 72, 97, 3}, rgba(9, 9, 9, 255), SDL_BLENDMODE_NONE);
    });
}

TEST(BandRasteriser, ManyMixedCommandsComeOutAsSdlDrawsThem) {
    // Seeded: a few thousand commands of every kind, over a clear and under changing clips.
    expectSamePictures(211, 150, [](DrawList& l, SDL_Texture* tex, SDL_Surface* px) {
        std::mt19937 random(15);
        auto coord = [&](float span) { return std::uniform_real_distribution<float>(-20, span + 20)(random); };
        auto byte = [&] { return static_cast<Uint8>(random() % 256); };
        auto color = [&] {
            const Uint8 a = random() % 3 == 0 ? 255 : byte();
            return rgba(byte(), byte(), byte(), a);
        };
        l.clear(rgba(20, 30, 40, 255));
        for (int i = 0; i < 3000; ++i) {
            switch (random() % 9) {
            case 0:
            case 1: {
                const SDL_Color c = color();
                l.rect({coord(211), coord(150), coord(60), coord(40)}, c, blendOf(c));
                break;
            }
            case 2:
            case 3:
            case 4:
                l.triangle({coord(211), coord(150)}, {coord(211), coord(150)}, {coord(211), coord(150)}, color());
                break;
            case 5: {
                std::vector<SDL_Vertex> v;
                bool opaque = true;
                for (int k = 0; k < 3; ++k) {
                    const SDL_Color c = color();
                    opaque = opaque && c.a == 255;
                    v.push_back({{coord(211), coord(150)}, c, {}});
                }
                l.geometry(v, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                break;
            }
            case 6:
            case 7: {
                // Plain, faded only, or tinted and faded: SDL blits each of them its own way.
                const int kind = static_cast<int>(random() % 3);
                const SDL_Color tint = kind == 0   ? rgba(255, 255, 255, 255)
                                       : kind == 1 ? rgba(255, 255, 255, byte())
                                                   : color();
                l.texture(tex, px, {std::floor(coord(211)) + 0.5f, coord(150), 13, 9}, tint);
                break;
            }
            default: {
                const SDL_Rect clip{static_cast<int>(coord(211)), static_cast<int>(coord(150)),
                                    static_cast<int>(coord(120)), static_cast<int>(coord(80))};
                l.clip(random() % 2 ? &clip : nullptr);
            }
            }
        }
    });
}

TEST(BandRasteriser, LeavesListsThatOnlySdlDrawsAlone) {
    // A stretched texture needs SDL's own scaling: the bands draw nothing, the caller plays the list.
    Picture picture(40, 40), untouched(40, 40);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(picture.surface);
    SDL_Surface* pixels = letters();
    SDL_Texture* texture = SDL_CreateTextureFromSurface(sdl, pixels);
    DrawList list;
    list.reset(40, 40);
    list.rect({0, 0, 40, 40}, rgba(1, 2, 3, 255), SDL_BLENDMODE_NONE);
    EXPECT_FALSE(list.needsSdl());
    list.texture(texture, pixels, {0, 0, 26, 18}, rgba(255, 255, 255, 255));
    EXPECT_TRUE(list.needsSdl());
    BandRasteriser(picture.surface, 2).draw(list);
    EXPECT_EQ(firstDifference(untouched, picture), "");
    // A texture without its pixels likewise.
    list.reset(40, 40);
    list.texture(texture, nullptr, {0, 0, 13, 9}, rgba(255, 255, 255, 255));
    EXPECT_TRUE(list.needsSdl());
    SDL_DestroyTexture(texture);
    SDL_FreeSurface(pixels);
    SDL_DestroyRenderer(sdl);
}
