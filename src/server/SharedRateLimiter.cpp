#include "server/SharedRateLimiter.h"

#include <hiredis/hiredis.h>

#include <cstdio>

#include "server/redis/RedisPool.h"

namespace tw::server {

namespace {

// KEYS bucket; ARGV rate, burst. Redis's own clock, so servers with clocks apart share one bucket. A
// bucket left alone until full again expires.
const char* kTake = R"(
local t = redis.call('TIME')
local now = tonumber(t[1]) + tonumber(t[2]) / 1000000
local rate, burst = tonumber(ARGV[1]), tonumber(ARGV[2])
local b = redis.call('HMGET', KEYS[1], 'tokens', 'at')
local tokens = tonumber(b[1]) or burst
local at = tonumber(b[2]) or now
tokens = math.min(burst, tokens + math.max(0, now - at) * rate)
local ok = 0
if tokens >= 1 then tokens = tokens - 1; ok = 1 end
redis.call('HSET', KEYS[1], 'tokens', tostring(tokens), 'at', tostring(now))
redis.call('PEXPIRE', KEYS[1], math.ceil(burst / rate * 1000) + 1000)
return ok)";

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

} // namespace

SharedRateLimiter::SharedRateLimiter(RedisPool& pool, std::string prefix, double perSecond, double burst)
    : pool_(pool), prefix_(std::move(prefix)), rate_(perSecond), burst_(burst) {}

bool SharedRateLimiter::allow(const std::string& key) {
    if (rate_ <= 0) return true;
    const std::string bucket = "tw:rate:" + prefix_ + ":{" + key + "}";
    // A bucket is no acknowledged write: no waiting for replicas.
    return pool_.run(RedisPool::Role::master, [&](RedisConnection& c) {
        Reply r = c.script(kTake, {bucket}, {number(rate_), number(burst_)});
        return r.r->type == REDIS_REPLY_INTEGER && r.r->integer == 1;
    });
}

} // namespace tw::server
