#pragma once
// Connections to the Redis that holds the data: one fixed address, or the master that Sentinel names,
// followed through a failover. Writes run on the master and, when asked to, wait until replicas have
// them (WAIT) before they count as done; board reads may go to a replica.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/redis/RedisConnection.h"

namespace tw::server {

struct RedisAddress {
    std::string host;
    int port = 0;
};

// "HOST:PORT" to an address; false when it is not one.
bool parseAddress(const std::string& text, RedisAddress& out);

struct RedisTarget {
    RedisAddress fixed;                  // used when there are no sentinels
    std::vector<RedisAddress> sentinels; // ask these for the master of `masterName`
    std::string masterName = "tumbleway";
    int waitReplicas = 0;      // a write is done once this many replicas have it
    int waitMs = 1000;         // ... within this time, else it fails (503)
    bool replicaReads = false; // board reads on a replica
};

class RedisPool {
public:
    enum class Role { master, replica };
    RedisPool(RedisTarget target, std::string password, int timeoutMs = 1000);

    // Runs `f(RedisConnection&)`; on a connection that broke (Redis restarted, a failover), once more on
    // a fresh one found anew. Everything run here must be safe to repeat.
    template <class F>
    auto run(Role role, F&& f);
    // `f` on the master, then WAIT for the replicas the target asks for.
    template <class F>
    auto write(F&& f);

    // Errors met (every StorageError, including those retried): for the operator's figures.
    std::uint64_t errors() const { return errors_.load(); }
    const RedisTarget& target() const { return target_; }

private:
    struct Idle {
        std::mutex mutex;
        std::vector<std::unique_ptr<RedisConnection>> connections;
    };
    std::unique_ptr<RedisConnection> lease(Role role);
    void giveBack(Role role, std::unique_ptr<RedisConnection> c);
    void forget(Role role);
    std::unique_ptr<RedisConnection> connect(Role role);
    void waitForReplicas(RedisConnection& c);
    Idle& idle(Role role) { return role == Role::master ? master_ : replica_; }

    RedisTarget target_;
    std::string password_;
    int timeoutMs_;
    Idle master_;
    Idle replica_;
    std::atomic<std::uint64_t> errors_{0};
    std::atomic<unsigned> nextReplica_{0};
};

template <class F>
auto RedisPool::run(Role role, F&& f) {
    if (role == Role::replica && !target_.replicaReads) role = Role::master;
    for (int attempt = 0;; ++attempt) {
        std::unique_ptr<RedisConnection> c;
        try {
            c = lease(role);
            auto done = [&] { giveBack(role, std::move(c)); };
            if constexpr (std::is_void_v<decltype(f(*c))>) {
                f(*c);
                done();
                return;
            } else {
                auto out = f(*c);
                done();
                return out;
            }
        } catch (const StorageError&) {
            ++errors_;
            const bool broken = !c || c->broken();
            if (c) giveBack(role, std::move(c));
            if (!broken || attempt > 0) throw;
            forget(role); // the others in the pool most likely lost their Redis too
        }
    }
}

// The WAIT goes out behind f's first command, in the same round trip; when f sent more after it, one
// more WAIT follows them all.
template <class F>
auto RedisPool::write(F&& f) {
    return run(Role::master, [&](RedisConnection& c) {
        struct Cancel {
            RedisConnection& c;
            ~Cancel() { c.cancelWait(); }
        } cancel{c};
        if (target_.waitReplicas > 0) c.waitAfterNext(target_.waitReplicas, target_.waitMs);
        if constexpr (std::is_void_v<decltype(f(c))>) {
            f(c);
            waitForReplicas(c);
        } else {
            auto out = f(c);
            waitForReplicas(c);
            return out;
        }
    });
}

} // namespace tw::server
