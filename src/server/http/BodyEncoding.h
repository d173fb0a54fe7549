#pragma once
// Bodies sent with "Content-Encoding: gzip" are inflated before a route sees them, never past the route's
// inflated limit (413 once the inflated bytes pass it, after inflating no more than the limit), and with
// all requests together inflating no more than a budget at once (503 past it): a small body cannot make
// the server hold much more than it was sent. Any other encoding is a 415.
#include <atomic>
#include <cstddef>
#include <optional>

#include "server/http/HttpMessage.h"

namespace tw::server::http {

class InflateBudget {
public:
    explicit InflateBudget(std::size_t bytes) : total_(bytes) {}
    // Holds `bytes` of the budget while it lives (nothing when the budget has not that much left).
    class Hold {
    public:
        Hold(InflateBudget& budget, std::size_t bytes);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        bool held() const { return bytes_ > 0; }

    private:
        InflateBudget& budget_;
        std::size_t bytes_ = 0;
    };

private:
    std::atomic<std::size_t> used_{0};
    std::size_t total_;
};

constexpr std::size_t kInflateBudget = 256 * 1024 * 1024; // bytes inflating at once, all requests together

// Replaces a gzip body by what it inflates to, holding `limit` bytes of `budget` in `hold` meanwhile (the
// caller keeps it until the handler is done with the body). A body with no encoding is left as it is.
// Throws ApiError 413, 415, 400 (not gzip) or 503 (the budget is spent; Retry-After is for the caller).
void inflateBody(Request& req, std::size_t limit, InflateBudget& budget, std::optional<InflateBudget::Hold>& hold);

} // namespace tw::server::http
