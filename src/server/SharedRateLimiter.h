#pragma once
// Request limits that every server process shares: at most `burst` requests per key (a client address,
// a player) in any window of burst/rate seconds, counted in Redis so the servers' counts add up.
//
// Two ways to count, one rule:
//   exact  (charge)     one Redis script per request, charging what it costs (a replay's check in
//                       frames): the cost is added only when it fits, so a refusal costs nothing.
//   synced (allowFast)  each process counts in memory and adds its counts to Redis every `syncMs`
//                       (one script for all keys), learning the others': no Redis call on the request's
//                       path. A client can run ahead of the limit by what it sends to all servers within
//                       one sync; without Redis each process goes on limiting on its own counts.
// Windows slide: the last window's count weighs in by the part of it still inside the window ending now.
// The counts are the master's alone (not persisted, not replicated): a failover starts them afresh.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace tw::server {

class RedisPool;

class SharedRateLimiter {
public:
    // `prefix` names the counts: KEY's are "tw:rate:PREFIX:{KEY}:WINDOW". A rate of 0 lets everything through.
    SharedRateLimiter(RedisPool& pool, std::string prefix, double perSecond, double burst, int syncMs = 100);
    ~SharedRateLimiter();
    SharedRateLimiter(const SharedRateLimiter&) = delete;
    SharedRateLimiter& operator=(const SharedRateLimiter&) = delete;

    struct Charge {
        bool allowed = false;
        int retryAfterSeconds = 0; // when refused: about when the cost will fit (at least 1)
    };
    // Exact: charges `cost` to KEY when it fits within the limit. Throws StorageError without Redis.
    Charge charge(const std::string& key, double cost);
    // Gives back a charge whose work was not done after all.
    void giveBack(const std::string& key, double cost);
    // Synced: never waits on Redis.
    bool allowFast(const std::string& key);
    // Adds this process's counts to Redis and reads the totals (the sync thread's work; tests call it).
    void sync();

private:
    struct Count {
        std::int64_t window = 0;
        double before = 0;        // the last window's total, all servers
        std::int64_t total = 0;   // this window's total at the last sync, all servers
        std::int64_t pending = 0; // counted here since
        bool stale = true;        // asked about since the last sync
    };
    std::int64_t windowNow(double& into) const;
    std::string keyOf(const std::string& key, std::int64_t window) const;

    RedisPool& pool_;
    std::string prefix_;
    double limit_;
    double windowSeconds_;
    int syncMs_;
    std::mutex mutex_;
    std::unordered_map<std::string, Count> counts_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread syncer_;
};

} // namespace tw::server
