/*
 * Inflates in steps of at most 64 KiB into one growing string and checks the limit after each
 * step, before the status is looked at. Members that follow one another are joined into one text.
 * The text is handed over only when the last member ends exactly where the input does.
 */
#include "server/http/Gunzip.h"

#include <algorithm>

#include <zlib.h>

namespace tw::server::http {

Inflated gunzipText(std::string_view data, std::size_t limit) {
    constexpr std::size_t kChunk = 64 * 1024;
    Inflated result;
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) { // gzip only, not a bare zlib or deflate stream
        result.error = "out of memory";
        return result;
    }
    std::string out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    while (true) {
        // Never more room than the limit leaves, plus one byte to see it passed.
        const std::size_t room = std::min(kChunk, limit + 1 - out.size());
        const std::size_t had = out.size();
        out.resize(had + room);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + had);
        z.avail_out = static_cast<uInt>(room);
        const int status = inflate(&z, Z_NO_FLUSH);
        // Cuts off the room inflate left unused. With a limit of 10 and 10 bytes made, the next
        // room is 10 + 1 - 10 = 1.
        out.resize(had + room - z.avail_out);
        if (out.size() > limit) {
            result.overLimit = true;
            result.error = "inflates to more than " + std::to_string(limit) + " bytes";
            break;
        }
        if (status == Z_STREAM_END) {
            if (z.avail_in == 0) {
                result.text = std::move(out);
                break;
            }
            // The reset keeps next_in and avail_in, so inflating goes on at the next member's
            // first byte.
            inflateReset(&z); // another member follows
            continue;
        }
        // Room is at least 1, so Z_BUF_ERROR means the input ran out; empty data ends here too.
        if (status != Z_OK) {
            result.error = status == Z_BUF_ERROR ? "gzip data cut short" : "not gzip data";
            break;
        }
    }
    inflateEnd(&z);
    // On success out was moved from, so the count comes from text.
    result.made = result.text ? result.text->size() : out.size();
    return result;
}

} // namespace tw::server::http
