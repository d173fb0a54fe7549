#pragma once
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tw::server {

// A token bucket per client key: `perSecond` requests a second on average, bursts up to `burst`.
// A rate of 0 lets everything through.
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    RateLimiter(double perSecond, double burst) : rate_(perSecond), burst_(burst) {}

    // True when the request may go on; false: answer 429.
    bool allow(const std::string& key, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens = 0;
        Clock::time_point last;
    };
    double rate_;
    double burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

} // namespace tw::server
