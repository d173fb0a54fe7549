#pragma once
// One hiredis connection: commands go out as separate arguments (never formatted into a command
// text); Lua scripts by their digest, loaded again when Redis has lost them (after a restart).
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

struct redisContext;
struct redisReply;

namespace tw::server {

// Redis cannot be reached or answered with an error: the request is answered 503.
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A reply, freed with it.
struct Reply {
    redisReply* r = nullptr;
    explicit Reply(void* p);
    ~Reply();
    Reply(Reply&& o) noexcept : r(o.r) { o.r = nullptr; }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
};

// The text of a reply (an integer as its digits; nil as empty).
std::string text(const redisReply* r);

class RedisConnection {
public:
    // `password` empty: no AUTH. Throws StorageError when Redis cannot be reached.
    RedisConnection(const std::string& host, int port, const std::string& password, int timeoutMs);
    ~RedisConnection();
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;

    // True once the connection failed or met a Redis that can no longer take what was asked of it (a
    // master turned replica): the pool drops it.
    bool broken() const { return broken_; }

    Reply command(const std::vector<std::string>& args);
    // A script by its digest; `readOnly` scripts run with EVALSHA_RO, which a replica takes.
    Reply script(const char* body, const std::vector<std::string>& keys, const std::vector<std::string>& args,
                 bool readOnly = false);
    // Pipelining: commands appended, then their replies read.
    void append(const std::vector<std::string>& args);
    void drain(std::size_t replies);

    // The next command sent goes out with "WAIT replicas ms" behind it, in the same write: a write and
    // its wait for the replicas in one round trip. The WAIT's answer is checked by waited().
    void waitAfterNext(int replicas, int ms);
    // How many replicas the WAIT behind the last command sent counted; -1 when the last command went
    // without one (none was asked, or more commands came after it).
    long long waited() const { return waited_; }
    void cancelWait() { waitReplicas_ = 0; }

private:
    Reply send(const std::vector<std::string>& args);
    [[noreturn]] void fail();
    void check(const Reply& reply);
    redisContext* ctx_ = nullptr;
    bool broken_ = false;
    int waitReplicas_ = 0;
    int waitMs_ = 0;
    long long waited_ = -1;
    std::map<const char*, std::string> shas_;
};

} // namespace tw::server
