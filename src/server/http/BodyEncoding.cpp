/*
 * Turns a gzip request body back into plain bytes, first reserving room for it, up to the route's
 * limit, from a budget that all requests share, and refusing with an ApiError when that cannot be
 * done.
 */
#include "server/http/BodyEncoding.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/desktop/Gzip.h"
#include "server/Requests.h"

namespace tw::server::http {

InflateBudget::Hold::Hold(InflateBudget& budget, std::size_t bytes) : budget_(budget) {
    std::size_t used = budget.used_.load();
    // A failed exchange reloads `used` with the current figure, so the room is tested again before
    // each try; when it runs out, bytes_ stays 0.
    while (used + bytes <= budget.total_)
        if (budget.used_.compare_exchange_weak(used, used + bytes)) {
            bytes_ = bytes;
            return;
        }
}

InflateBudget::Hold::~Hold() { budget_.used_ -= bytes_; }

void inflateBody(Request& req, std::size_t limit, InflateBudget& budget, std::optional<InflateBudget::Hold>& hold) {
    std::string encoding(req.header("content-encoding"));
    std::transform(encoding.begin(), encoding.end(), encoding.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (encoding.empty() || encoding == "identity") return;
    if (encoding != "gzip") throw ApiError(415, "a body is sent as it is or with Content-Encoding gzip");
    // One byte over the limit is taken so that even a limit of 0 gives held() a nonzero count.
    hold.emplace(budget, limit + 1);
    if (!hold->held()) throw ApiError(503, "too many bodies being inflated; try again");
    Inflated in = gunzipText(req.body, limit);
    if (in.overLimit)
        throw ApiError(413, "body inflates to more than this route's limit of " + std::to_string(limit) + " bytes");
    if (!in.text) throw ApiError(400, "body is not gzip: " + in.error);
    req.body = std::move(*in.text);
}

} // namespace tw::server::http
