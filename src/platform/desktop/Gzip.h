#pragma once
// gzip both ways, for HTTP bodies (Content-Encoding: gzip) and the replays the server queues: the online
// client compresses what it posts, the server inflates it, never past a limit, so a small body cannot make
// it hold more than that.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

// `data` as one gzip member.
std::string gzipText(std::string_view data);

struct Inflated {
    std::optional<std::string> text; // empty when the data was not whole gzip or passed the limit
    bool overLimit = false;          // the inflated data passes the limit
    std::size_t made = 0;            // bytes inflated before it stopped: never more than limit + 1
    std::string error;               // what was wrong, when text is empty
};

// Inflates gzip `data` (one or more members); stops once the inflated bytes pass `limit`.
Inflated gunzipText(std::string_view data, std::size_t limit);

} // namespace tw
