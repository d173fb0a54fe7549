// The screenshot encoder's files read back by libpng (which checks every CRC and the zlib checksum) to exactly
// the pixels given: opaque pictures as RGB, others as RGBA, pictures of one band and of many, rows with padding.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/render/PngEncoder.h"

using namespace tw;

namespace {

struct Picture {
    int width, height, pitchWords; // pitchWords >= width: padding words after each row
    std::vector<std::uint32_t> words;
    std::uint32_t at(int x, int y) const {
        return words[static_cast<std::size_t>(y) * static_cast<std::size_t>(pitchWords) + static_cast<std::size_t>(x)];
    }
};

// Flat fields, runs repeated from the row above and noise, like a frame with text over a landscape. With
// `alphaEvery` (n > 0), every n-th pixel gets an alpha of its own; with 0 all are opaque.
Picture makePicture(int width, int height, int padding, int alphaEvery) {
    Picture p{width, height, width + padding, {}};
    p.words.assign(static_cast<std::size_t>(p.pitchWords) * static_cast<std::size_t>(height), 0xdeadbeefu);
    std::uint32_t seed = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            std::uint32_t c = (x / 16 + y / 9) % 3 == 0 ? 0x3060a0u : (x + y) % 5 == 0 ? seed >> 8 : 0xf0e0d0u + y;
            std::uint32_t alpha = 0xffu;
            const int i = y * width + x;
            if (alphaEvery && i % alphaEvery == 0) alpha = (seed >> 3) & 0xffu;
            p.words[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.pitchWords) +
                    static_cast<std::size_t>(x)] = (alpha << 24) | (c & 0xffffffu);
        }
    return p;
}

struct Decoded {
    int width = 0, height = 0;
    bool hasAlpha = false;
    std::vector<std::uint32_t> argb;
};

Decoded decode(const std::string& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        throw std::runtime_error(std::string("libpng: ") + image.message);
    Decoded d;
    d.width = static_cast<int>(image.width);
    d.height = static_cast<int>(image.height);
    d.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_BGRA; // in memory, little-endian 0xAARRGGBB words
    d.argb.resize(static_cast<std::size_t>(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, d.argb.data(), 0, nullptr))
        throw std::runtime_error(std::string("libpng: ") + image.message);
    return d;
}

} // namespace

TEST(PngEncoder, FilesDecodeToExactlyThePixelsGiven) {
    struct Case {
        const char* what;
        int width, height, padding, alphaEvery;
    };
    const Case cases[] = {
        {"one opaque pixel", 1, 1, 0, 0},
        {"one transparent pixel", 1, 1, 0, 1},
        {"fewer rows than a band", 7, 3, 0, 0},
        {"bands of uneven height, padded rows", 333, 257, 3, 0},
        {"a frame with alpha in every band", 1280, 720, 0, 9973},
        {"a full-size opaque frame", 1280, 720, 0, 0},
        {"one row", 640, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Picture p = makePicture(c.width, c.height, c.padding, c.alphaEvery);
        const std::string png = encodePng(p.words.data(), p.width, p.height, p.pitchWords * 4);
        const Decoded d = decode(png);
        ASSERT_EQ(d.width, c.width);
        ASSERT_EQ(d.height, c.height);
        EXPECT_EQ(d.hasAlpha, c.alphaEvery != 0);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (d.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(c.width) +
                           static_cast<std::size_t>(x)] != p.at(x, y) &&
                    wrong++ < 3)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") differs";
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PngEncoder, AFrameOfFlatColourIsSmallAndAnEmptyPictureIsRefused) {
    const std::vector<std::uint32_t> flat(1280u * 720u, 0xff204080u);
    const std::string png = encodePng(flat.data(), 1280, 720, 1280 * 4);
    EXPECT_LT(png.size(), 100000u); // of 2.7 MB of pixels: deflate is at work
    EXPECT_EQ(decode(png).argb, flat);
    EXPECT_THROW(encodePng(flat.data(), 0, 720, 0), std::runtime_error);
}
