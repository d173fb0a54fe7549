#pragma once
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace tw::server {

class RunQueue;

// Keeps alive the claims of the runs a verifier process is checking: every claimIdleMs/3 it resets the
// idle time of each (RunQueue::keepClaim), so that only the runs of a verifier that died or stalled are
// claimed again, and a check slower than the claim time is not taken over and counted as a failure.
class ClaimKeeper {
public:
    ClaimKeeper(RunQueue& queue, std::int64_t claimIdleMs);

    // `consumer` checks `entry` now; release when its outcome is stored.
    void hold(const std::string& consumer, const std::string& entry);
    void release(const std::string& consumer);
    // Beats until `stop` turns true (on a thread of its own).
    void run(const std::atomic<bool>& stop);
    // One beat now: answers the claims kept.
    int beat();

private:
    RunQueue& queue_;
    std::chrono::milliseconds interval_;
    std::mutex mutex_;
    std::map<std::string, std::string> held_; // consumer -> entry
};

} // namespace tw::server
