#include "server/VerifierPool.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "server/CheckStats.h"
#include "server/ClaimKeeper.h"
#include "server/RedisStore.h"
#include "server/ReplayVerifier.h"
#include "server/RunQueue.h"

namespace tw::server {

VerifierPool::VerifierPool(const RunCheck& verifier, Options options)
    : verifier_(verifier), options_(std::move(options)) {}

void VerifierPool::run(const std::atomic<bool>& stop) {
    RedisStore store(options_.redis, options_.redisPassword);
    RunQueue queue(store.pool());
    ClaimKeeper keeper(queue, options_.claimIdleMs);
    std::atomic<bool> workersDone{false};
    std::thread beats([&] { keeper.run(workersDone); });
    std::vector<std::thread> workers;
    for (int i = 0; i < options_.jobs; ++i)
        workers.emplace_back([this, i, &keeper, &stop] { work(i + 1, keeper, stop); });
    for (auto& t : workers) t.join();
    workersDone = true;
    beats.join();
}

void VerifierPool::work(int index, ClaimKeeper& keeper, const std::atomic<bool>& stop) {
    // The connection waits longer than a blocking read does.
    RedisStore store(options_.redis, options_.redisPassword, options_.blockMs + 5000);
    RunQueue queue(store.pool());
    CheckStats stats(store.pool());
    const std::string consumer = options_.name + "-" + std::to_string(index);
    bool prepared = false;
    // An outcome Redis did not take (it went away): stored first once it is back, before the run's
    // entry would wait for another verifier to claim it.
    std::optional<std::pair<QueuedRun, RunOutcome>> unstored;
    while (!stop.load()) {
        try {
            if (!prepared) {
                queue.prepare();
                prepared = true;
            }
            if (unstored) {
                queue.finish(unstored->first, unstored->second);
                unstored.reset();
                keeper.release(consumer);
            }
            const std::optional<QueuedRun> q = queue.next(consumer, options_.claimIdleMs, options_.blockMs);
            if (!q) continue;
            // Held from here until its outcome is stored, through a Redis that went away meanwhile.
            keeper.hold(consumer, q->entry);
            Verdict v;
            RunOutcome outcome;
            const std::optional<RunStatus> s = queue.status(q->run);
            const std::optional<Ticket> t = queue.ticket(q->run);
            if (!s || !t || s->state != "pending") {
                outcome.reason = "the run is no longer waiting for a check";
            } else if (q->deliveries > kMaxDeliveries) {
                outcome.reason = "the check stopped " + std::to_string(kMaxDeliveries) + " times without an answer";
            } else if (!q->unreadable.empty()) {
                outcome.reason = q->unreadable;
            } else {
                v = verifier_.verify(q->replay, s->score);
                outcome.kept = v.accepted;
                outcome.reason = v.reason;
                outcome.end = {v.gold, t->issuedMs, v.round, v.round2};
                outcome.achievements = v.achievements;
            }
            unstored.emplace(*q, outcome);
            queue.finish(*q, outcome);
            unstored.reset();
            keeper.release(consumer);
            ++checked_;
            stats.record(outcome.kept ? "kept" : "refused", v.cpuSeconds, v.frames);
        } catch (const StorageError& e) {
            // Redis is away: the run stays pending and is read again once it is back.
            std::fprintf(stderr, "tumbleway-verifier: %s\n", e.what());
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }
}

} // namespace tw::server
