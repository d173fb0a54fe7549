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
    png_set_compression_level(png, Z_BEST_SPEED);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB); // one cheap filter instead of trying all five
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);

    // ARGB words to R, G, B, A bytes, one row at a time.
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(pixels) +
                                                                 static_cast<std::ptrdiff_t>(y) * pitch);
        png_byte* dst = row.data();
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = src[x];
            dst[0] = static_cast<png_byte>(p >> 16);
            dst[1] = static_cast<png_byte>(p >> 8);
            dst[2] = static_cast<png_byte>(p);
            dst[3] = static_cast<png_byte>(p >> 24);
            dst += 4;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    return out;
}

} // namespace tw
