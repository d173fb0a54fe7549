#pragma once
// What the verifiers record of every replay check, kept in Redis (the hash tw:stats:checks) so the
// checks of every verifier process add up, and shown by every server's GET /metrics:
//   tumbleway_checks_total{outcome}   checks by outcome ("kept", "refused", ...)
//   tumbleway_check_seconds           a histogram of the time one check took
//   tumbleway_frames_checked_total    frames played by the checks
#include <cstdint>
#include <string>
#include <string_view>

namespace tw::server {

class RedisPool;

class CheckStats {
public:
    explicit CheckStats(RedisPool& pool) : pool_(pool) {}

    // Throws StorageError without Redis.
    void record(std::string_view outcome, double seconds, std::int64_t frames);
    // The three families in the text format; a comment line instead when Redis cannot be read.
    std::string render();

private:
    RedisPool& pool_;
};

} // namespace tw::server
