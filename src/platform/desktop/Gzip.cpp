#include "platform/desktop/Gzip.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <zlib.h>

namespace tw {

std::string gzipText(std::string_view data) {
    z_stream z{};
    // A window of 15 bits with 16 added: a gzip header and trailer around the deflate stream.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("gzip: out of memory");
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int done = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (done != Z_STREAM_END) throw std::runtime_error("gzip: cannot compress");
    return out;
}

Inflated gunzipText(std::string_view data, std::size_t limit) {
    constexpr std::size_t kChunk = 64 * 1024;
    Inflated result;
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) { // gzip only, not a bare zlib or deflate stream
        result.error = "out of memory";
        return result;
    }
    // Inflated in chunks, joined once the end is reached: a body refused for its size never held more
    // than the limit, and no buffer doubles past it.
    std::vector<std::string> chunks;
    std::size_t made = 0;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    while (true) {
        // Never more room than the limit leaves, plus one byte to see it passed.
        std::string& chunk = chunks.emplace_back(std::min(kChunk, limit + 1 - made), '\0');
        z.next_out = reinterpret_cast<Bytef*>(chunk.data());
        z.avail_out = static_cast<uInt>(chunk.size());
        const int status = inflate(&z, Z_NO_FLUSH);
        chunk.resize(chunk.size() - z.avail_out);
        made += chunk.size();
        if (made > limit) {
            result.overLimit = true;
            result.error = "inflates to more than " + std::to_string(limit) + " bytes";
            break;
        }
        if (status == Z_STREAM_END) {
            if (z.avail_in == 0) {
                std::string out;
                out.reserve(made);
                for (const std::string& c : chunks) out += c;
                result.text = std::move(out);
                break;
            }
            inflateReset(&z); // another member follows
            continue;
        }
        if (status != Z_OK) {
            result.error = status == Z_BUF_ERROR ? "gzip data cut short" : "not gzip data";
            break;
        }
    }
    inflateEnd(&z);
    result.made = made;
    return result;
}

} // namespace tw
