#pragma once
// Token buckets kept in Redis, so every server process draws on the same ones: `perSecond` on average,
// bursts up to `burst`, per key (a client address, a player). A rate of 0 lets everything through.
#include <string>

namespace tw::server {

class RedisPool;

class SharedRateLimiter {
public:
    // `prefix` names the buckets: KEY's bucket is "tw:rate:PREFIX:{KEY}".
    SharedRateLimiter(RedisPool& pool, std::string prefix, double perSecond, double burst);

    // True when the request may go on; false: answer 429. Throws StorageError without Redis.
    bool allow(const std::string& key);

private:
    RedisPool& pool_;
    std::string prefix_;
    double rate_;
    double burst_;
};

} // namespace tw::server
