#include "platform/render/PngEncoder.h"

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace tw {

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), size);
}

void noFlush(png_structp) {}

[[noreturn]] void onError(png_structp, png_const_charp message) { throw std::runtime_error(message); }

void onWarning(png_structp, png_const_charp) {}

} // namespace

std::string encodePng(const std::uint32_t* pixels, int width, int height, int pitch) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!png) throw std::runtime_error("libpng: out of memory");
    png_infop info = png_create_info_struct(png);
    struct Cleanup {
        png_structp& png;
        png_infop& info;
        ~Cleanup() { png_destroy_write_struct(&png, info ? &info : nullptr); }
    } cleanup{png, info};
    if (!info) throw std::runtime_error("libpng: out of memory");

    out.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)); // a rough guess
    png_set_write_fn(png, &out, appendBytes, noFlush);
    // Runs of one colour are most of a frame: run-length deflate at the fastest level on the rows' differences to
    // their left neighbours is several times quicker than libpng's defaults, for files about half again as big.
    png_set_compression_level(png, Z_BEST_SPEED);
    png_set_compression_strategy(png, Z_RLE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB); // one cheap filter: a run of one colour becomes zeros
    auto rowAt = [&](int y) {
        return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(pixels) +
                                                      static_cast<std::ptrdiff_t>(y) * pitch);
    };
    // A frame is opaque: then RGB, a quarter less to compress, and the same pixels when read back.
    bool opaque = true;
    for (int y = 0; y < height && opaque; ++y) {
        const std::uint32_t* src = rowAt(y);
        std::uint32_t all = 0xff000000u;
        for (int x = 0; x < width; ++x) all &= src[x];
        opaque = all == 0xff000000u;
    }
    const int channels = opaque ? 3 : 4;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);

    // ARGB words to R, G, B (, A) bytes, one row at a time.
    std::vector<png_byte> row(static_cast<std::size_t>(width) * static_cast<std::size_t>(channels));
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* src = rowAt(y);
        png_byte* dst = row.data();
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = src[x];
            dst[0] = static_cast<png_byte>(p >> 16);
            dst[1] = static_cast<png_byte>(p >> 8);
            dst[2] = static_cast<png_byte>(p);
            if (channels == 4) dst[3] = static_cast<png_byte>(p >> 24);
            dst += channels;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    return out;
}

} // namespace tw
