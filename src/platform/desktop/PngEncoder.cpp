#include "platform/render/PngEncoder.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/core/ParallelFor.h"

namespace tw {

namespace {

// The picture is cut into bands of rows, each deflated on its own (on as many threads as there are cores, up
// to one a band) and joined into one zlib stream: every band but the last ends on a sync flush, which leaves
// the stream on a byte boundary with no final block. The bands are fixed by the height alone, so a picture
// gives the same file on every machine.
constexpr int kMaxBands = 8;
constexpr int kMinBandRows = 32;

struct Band {
    int firstRow = 0, endRow = 0;
    std::string deflated;
    uLong adler = 1; // of the band's filtered rows
    std::size_t rawBytes = 0;
    const char* error = nullptr;
};

void putU32(std::string& out, std::uint32_t v) {
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
    out.append(b, 4);
}

// A chunk's length, then its type and data (already at the end of `out` from `typeAt` on), then their CRC.
void closeChunk(std::string& out, std::size_t typeAt) {
    const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + typeAt);
    const uLong crc = crc32(0, bytes, static_cast<uInt>(out.size() - typeAt));
    putU32(out, static_cast<std::uint32_t>(crc));
}

void beginChunk(std::string& out, std::uint32_t length, std::string_view type) {
    putU32(out, length);
    out.append(type);
}

// One band: each row filtered "up" (the byte minus the one above it; the first row of the picture has zeros
// above), which turns the flat and vertically repeated parts of a frame into zeros, and deflated at the fastest
// level as it is made.
void encodeBand(Band& band, const std::uint32_t* pixels, int width, int pitch, int channels, bool last) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        band.error = "zlib: out of memory";
        return;
    }
    const std::size_t rowBytes = 1 + static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    band.rawBytes = rowBytes * static_cast<std::size_t>(band.endRow - band.firstRow);
    // A frame deflates to a few percent of its rows: start small (zeroing a worst-case buffer costs more than
    // the rare growth) and double when full.
    band.deflated.resize(band.rawBytes / 16 + 4096);
    std::vector<Bytef> row(rowBytes);
    auto rowAt = [&](int y) {
        return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(pixels) +
                                                      static_cast<std::ptrdiff_t>(y) * pitch);
    };
    const std::vector<std::uint32_t> zeros(band.firstRow == 0 ? static_cast<std::size_t>(width) : 0);
    for (int y = band.firstRow; y < band.endRow && !band.error; ++y) {
        const std::uint32_t* src = rowAt(y);
        const std::uint32_t* above = y == 0 ? zeros.data() : rowAt(y - 1);
        Bytef* dst = row.data();
        *dst++ = 2; // the "up" filter
        if (channels == 3) {
            for (int x = 0; x < width; ++x, dst += 3) {
                const std::uint32_t p = src[x], u = above[x];
                dst[0] = static_cast<Bytef>((p >> 16) - (u >> 16));
                dst[1] = static_cast<Bytef>((p >> 8) - (u >> 8));
                dst[2] = static_cast<Bytef>(p - u);
            }
        } else {
            for (int x = 0; x < width; ++x, dst += 4) {
                const std::uint32_t p = src[x], u = above[x];
                dst[0] = static_cast<Bytef>((p >> 16) - (u >> 16));
                dst[1] = static_cast<Bytef>((p >> 8) - (u >> 8));
                dst[2] = static_cast<Bytef>(p - u);
                dst[3] = static_cast<Bytef>((p >> 24) - (u >> 24));
            }
        }
        band.adler = adler32(band.adler, row.data(), static_cast<uInt>(rowBytes));
        const int flush = y + 1 < band.endRow ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(rowBytes);
        do {
            if (z.total_out == band.deflated.size()) band.deflated.resize(band.deflated.size() * 2);
            z.next_out = reinterpret_cast<Bytef*>(band.deflated.data()) + z.total_out;
            z.avail_out = static_cast<uInt>(band.deflated.size() - z.total_out);
            if (deflate(&z, flush) == Z_STREAM_ERROR) band.error = "zlib: cannot compress";
        } while (!band.error && z.avail_out == 0);
    }
    band.deflated.resize(z.total_out);
    deflateEnd(&z);
}

// Every band, on up to one thread a band (the caller's among them).
void encodeBands(std::vector<Band>& bands, const std::uint32_t* pixels, int width, int pitch, int channels) {
    parallelFor(bands.size(), bands.size(),
                [&](std::size_t i) { encodeBand(bands[i], pixels, width, pitch, channels, i + 1 == bands.size()); });
}

} // namespace

std::string encodePng(const std::uint32_t* pixels, int width, int height, int pitch) {
    if (width <= 0 || height <= 0) throw std::runtime_error("png: a picture needs at least one pixel");
    // A frame is opaque: then RGB, a quarter less to compress, and the same pixels when read back.
    std::uint32_t alpha = 0xff000000u;
    for (int y = 0; y < height; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(pixels) +
                                                                 static_cast<std::ptrdiff_t>(y) * pitch);
        for (int x = 0; x < width; ++x) alpha &= src[x];
    }
    const bool opaque = alpha == 0xff000000u;
    const int channels = opaque ? 3 : 4;

    const int bandCount = std::clamp(height / kMinBandRows, 1, kMaxBands);
    std::vector<Band> bands(static_cast<std::size_t>(bandCount));
    for (int i = 0; i < bandCount; ++i) {
        bands[static_cast<std::size_t>(i)].firstRow = height * i / bandCount;
        bands[static_cast<std::size_t>(i)].endRow = height * (i + 1) / bandCount;
    }
    encodeBands(bands, pixels, width, pitch, channels);

    std::size_t deflated = 0;
    uLong adler = 1;
    for (const Band& b : bands) {
        if (b.error) throw std::runtime_error(b.error);
        deflated += b.deflated.size();
        adler = adler32_combine(adler, b.adler, static_cast<z_off_t>(b.rawBytes));
    }
    const std::size_t idatLength = 2 + deflated + 4;
    if (idatLength > 0x7fffffffu) throw std::runtime_error("png: the picture is too large");

    std::string out;
    out.reserve(8 + 25 + 12 + idatLength + 12);
    out.append("\x89PNG\r\n\x1a\n", 8);
    beginChunk(out, 13, "IHDR");
    putU32(out, static_cast<std::uint32_t>(width));
    putU32(out, static_cast<std::uint32_t>(height));
    const char header[5] = {8, static_cast<char>(opaque ? 2 : 6), 0, 0, 0}; // 8 bits, RGB or RGBA, no interlace
    out.append(header, 5);
    closeChunk(out, 12);

    beginChunk(out, static_cast<std::uint32_t>(idatLength), "IDAT");
    const std::size_t idatAt = out.size() - 4;
    out.append("\x78\x01", 2); // zlib: deflate with a 32 KB window, the fastest level
    for (const Band& b : bands) out.append(b.deflated);
    putU32(out, static_cast<std::uint32_t>(adler));
    closeChunk(out, idatAt);

    beginChunk(out, 0, "IEND");
    closeChunk(out, out.size() - 4);
    return out;
}

} // namespace tw
