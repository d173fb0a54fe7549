/*
 * Keeps one token bucket per key under a single mutex, topped up from the elapsed time when the
 * key asks again, with no timer.
 */
#include "server/RateLimiter.h"

#include <algorithm>

namespace tw::server {

bool RateLimiter::allow(const std::string& key, Clock::time_point now) {
    if (rate_ <= 0) return true;
    std::lock_guard lock(mutex_);
    // Full buckets hold nothing worth keeping: drop them now and then so memory stays bounded.
    if (buckets_.size() > 100000) {
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            const double refilled =
                it->second.tokens + std::chrono::duration<double>(now - it->second.last).count() * rate_;
            it = refilled >= burst_ ? buckets_.erase(it) : std::next(it);
        }
    }
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!fresh) {
        // At rate 2 and burst 5, a bucket left at 0.5 holds 2.5 after one idle second and passes
        // two requests at once.
        b.tokens = std::min(burst_, b.tokens + std::chrono::duration<double>(now - b.last).count() * rate_);
        b.last = now;
    }
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
}

} // namespace tw::server
