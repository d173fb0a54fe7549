#pragma once
// Inflating a gzip body with a hard limit: a small body cannot make the server hold more than the limit.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tw::server::http {

struct Inflated {
    std::optional<std::string> text; // empty when the data was not whole gzip or passed the limit
    bool overLimit = false;          // the inflated data passes the limit
    std::size_t made = 0;            // bytes inflated before it stopped: never more than limit + 1
    std::string error;               // what was wrong, when text is empty
};

// Inflates gzip `data` (one or more members); stops once the inflated bytes pass `limit`.
Inflated gunzipText(std::string_view data, std::size_t limit);

} // namespace tw::server::http
