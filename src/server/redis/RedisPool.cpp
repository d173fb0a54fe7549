/*
 * Lends out Redis connections by role and opens new ones when none is idle, either to a fixed
 * address or to one that a sentinel names. A caller takes a connection with lease(), may call
 * waitForReplicas() on it after a write, and returns it with giveBack(), which drops broken ones.
 * Each idle list is guarded by its own mutex, held only while the list is touched.
 */
#include "server/redis/RedisPool.h"

#include <hiredis/hiredis.h>

#include <charconv>

namespace tw::server {

namespace {

// Sentinel's answer for one replica: a flat list of field, value.
std::string field(const redisReply* entry, const char* name) {
    // Steps over pairs, and the bound keeps a last field without a value from being read past the
    // end. A missing field gives an empty string.
    for (std::size_t i = 0; i + 1 < entry->elements; i += 2)
        if (text(entry->element[i]) == name) return text(entry->element[i + 1]);
    return {};
}

} // namespace

bool parseAddress(const std::string& text, RedisAddress& out) {
    // The last colon separates the port, so a host that has colons itself, such as "::1" in
    // "::1:6379", stays whole.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    int port = 0;
    const char* b = text.data() + colon + 1;
    const char* e = text.data() + text.size();
    auto [p, ec] = std::from_chars(b, e, port);
    // The port must use up all the remaining text: "80x" stops early and an empty port does not
    // parse. `out` is written only on success.
    if (ec != std::errc() || p != e || port <= 0 || port >= 65536) return false;
    out = {text.substr(0, colon), port};
    return true;
}

RedisPool::RedisPool(RedisTarget target, std::string password, int timeoutMs)
    : target_(std::move(target)), password_(std::move(password)), timeoutMs_(timeoutMs) {}

std::unique_ptr<RedisConnection> RedisPool::lease(Role role) {
    {
        Idle& pool = idle(role);
        std::lock_guard lock(pool.mutex);
        if (!pool.connections.empty()) {
            // Takes the connection returned last, so the ones used most recently stay in use. The
            // lock is released before connect(), whose network waits would otherwise hold up every
            // other caller of this role.
            auto c = std::move(pool.connections.back());
            pool.connections.pop_back();
            return c;
        }
    }
    return connect(role);
}

void RedisPool::giveBack(Role role, std::unique_ptr<RedisConnection> c) {
    // A connection not put back is closed here as the pointer goes out of scope.
    if (!c || c->broken()) return;
    Idle& pool = idle(role);
    std::lock_guard lock(pool.mutex);
    pool.connections.push_back(std::move(c));
}

void RedisPool::forget(Role role) {
    Idle& pool = idle(role);
    std::lock_guard lock(pool.mutex);
    // Closes the idle connections only; those on lease are judged by giveBack() when they return.
    pool.connections.clear();
}

std::unique_ptr<RedisConnection> RedisPool::connect(Role role) {
    // WAIT answers within its own limit: a connection that may carry one must not give up before it.
    const int answerMs = timeoutMs_ + (target_.waitReplicas > 0 ? target_.waitMs : 0);
    if (target_.sentinels.empty())
        return std::make_unique<RedisConnection>(target_.fixed.host, target_.fixed.port, password_, answerMs);
    // Each sentinel in turn: the first that answers names the master (and knows its replicas).
    std::string why = "no sentinel answered";
    for (const RedisAddress& s : target_.sentinels) {
        try {
            // Keeps the plain timeout, as no WAIT is ever sent to a sentinel.
            RedisConnection sentinel(s.host, s.port, password_, timeoutMs_);
            std::vector<RedisAddress> candidates;
            if (role == Role::replica) {
                Reply r = sentinel.command({"SENTINEL", "REPLICAS", target_.masterName});
                // A reply that is not an array ends the loop at once and leaves no candidates.
                for (std::size_t i = 0; r.r->type == REDIS_REPLY_ARRAY && i < r.r->elements; ++i) {
                    const redisReply* entry = r.r->element[i];
                    const std::string flags = field(entry, "flags");
                    // "down" finds both "s_down" and "o_down". A replica whose link to its master
                    // is not "ok" may hold old data, so it is passed over as well.
                    if (flags.find("down") != std::string::npos || flags.find("disconnected") != std::string::npos ||
                        field(entry, "master-link-status") != "ok")
                        continue;
                    RedisAddress a;
                    if (parseAddress(field(entry, "ip") + ":" + field(entry, "port"), a)) candidates.push_back(a);
                }
            }
            // Taken for the master role, and also for the replica role when no replica is fit to
            // use: reads then go to the master.
            if (candidates.empty()) {
                Reply r = sentinel.command({"SENTINEL", "GET-MASTER-ADDR-BY-NAME", target_.masterName});
                if (r.r->type != REDIS_REPLY_ARRAY || r.r->elements != 2) {
                    why = "sentinel knows no master '" + target_.masterName + "'";
                    continue;
                }
                RedisAddress a;
                if (!parseAddress(text(r.r->element[0]) + ":" + text(r.r->element[1]), a)) continue;
                candidates.push_back(a);
                // Makes the ROLE check below apply to a replica request that fell back to the
                // master.
                role = Role::master;
            }
            // Takes turns among the candidates: with 3 of them a counter of 4 picks index 1. A
            // lone master is index 0 whatever the counter says.
            const RedisAddress& pick = candidates[nextReplica_++ % candidates.size()];
            auto c = std::make_unique<RedisConnection>(pick.host, pick.port, password_, answerMs);
            // Sentinel may still name a master that a failover has just demoted.
            if (role == Role::master) {
                // The first element of the ROLE answer is the node's own view of what it is. If
                // that is not "master", this connection is closed and the next sentinel is asked.
                Reply roleReply = c->command({"ROLE"});
                if (roleReply.r->type != REDIS_REPLY_ARRAY || roleReply.r->elements == 0 ||
                    text(roleReply.r->element[0]) != "master") {
                    why = pick.host + ":" + std::to_string(pick.port) + " is no longer the master";
                    continue;
                }
            }
            return c;
        } catch (const StorageError& e) {
            // Covers the sentinel and the node it named alike: either failure moves on to the next
            // sentinel, and only the last reason reaches the final error.
            why = e.what();
        }
    }
    throw StorageError("redis: no master through sentinel: " + why);
}

void RedisPool::waitForReplicas(RedisConnection& c) {
    if (target_.waitReplicas <= 0) return;
    // Drops a wait that was armed but not used, so it neither follows the WAIT below nor stays
    // with the connection for its next user.
    c.cancelWait();
    long long reached = c.waited();
    if (reached < 0) {
        // Needed when the last command went out without its wait. WAIT covers the writes sent
        // earlier on this same connection, so it has to be asked on `c` and no other.
        Reply r = c.command({"WAIT", std::to_string(target_.waitReplicas), std::to_string(target_.waitMs)});
        reached = r.r->type == REDIS_REPLY_INTEGER ? r.r->integer : 0;
    }
    // With 2 replicas asked for and 1 reached this throws, yet the write is not undone: the master
    // keeps it, so a caller that tries again may apply it twice.
    if (reached < target_.waitReplicas)
        throw StorageError("redis: the write reached " + std::to_string(reached) + " of " +
                           std::to_string(target_.waitReplicas) + " replicas in time");
}

} // namespace tw::server
