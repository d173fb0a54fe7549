#include "server/ClaimKeeper.h"

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "server/RedisStore.h"
#include "server/RunQueue.h"

namespace tw::server {

ClaimKeeper::ClaimKeeper(RunQueue& queue, std::int64_t claimIdleMs)
    : queue_(queue), interval_(std::max<std::int64_t>(1, claimIdleMs / 3)) {}

void ClaimKeeper::hold(const std::string& consumer, const std::string& entry) {
    std::lock_guard lock(mutex_);
    held_[consumer] = entry;
}

void ClaimKeeper::release(const std::string& consumer) {
    std::lock_guard lock(mutex_);
    held_.erase(consumer);
}

int ClaimKeeper::beat() {
    std::vector<std::pair<std::string, std::string>> held;
    {
        std::lock_guard lock(mutex_);
        held.assign(held_.begin(), held_.end());
    }
    int kept = 0;
    for (const auto& [consumer, entry] : held) {
        if (queue_.keepClaim(consumer, entry)) {
            ++kept;
            continue;
        }
        // Another verifier took it over (this one stalled) or it is finished: whichever stores an outcome
        // first decides, the other's is dropped.
        std::lock_guard lock(mutex_);
        if (auto it = held_.find(consumer); it != held_.end() && it->second == entry) held_.erase(it);
    }
    return kept;
}

void ClaimKeeper::run(const std::atomic<bool>& stop) {
    using Clock = std::chrono::steady_clock;
    const auto slice = std::min<std::chrono::milliseconds>(interval_, std::chrono::milliseconds(100));
    auto due = Clock::now() + interval_;
    while (!stop.load()) {
        std::this_thread::sleep_for(slice);
        if (Clock::now() < due) continue;
        due = Clock::now() + interval_;
        try {
            beat();
        } catch (const StorageError& e) {
            // Redis is away: the claims age meanwhile, and a long absence lets another verifier take them.
            std::fprintf(stderr, "tumbleway-verifier: keeping claims: %s\n", e.what());
        }
    }
}

} // namespace tw::server
