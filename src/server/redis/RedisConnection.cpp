/*
 * Sends commands over one hiredis connection and turns both transport failures and error replies
 * into StorageError. command() and script() pass through send(), which can put a WAIT behind the
 * command, and then check() the reply; append() and drain() do the same in two halves for
 * pipelines. Replies come back strictly in the order of the commands, so each one sent has to be
 * read before the next caller uses the connection.
 */
#include "server/redis/RedisConnection.h"

#include <hiredis/hiredis.h>

#include <cstring>

namespace tw::server {

Reply::Reply(void* p) : r(static_cast<redisReply*>(p)) {}

// Null after a move or when hiredis returned no reply.
Reply::~Reply() {
    if (r) freeReplyObject(r);
}

std::string text(const redisReply* r) {
    if (!r || r->type == REDIS_REPLY_NIL) return {};
    if (r->type == REDIS_REPLY_INTEGER) return std::to_string(r->integer);
    // Built from pointer and length, so zero bytes inside a value survive.
    return std::string(r->str, r->len);
}

RedisConnection::RedisConnection(const std::string& host, int port, const std::string& password, int timeoutMs) {
    // Whole seconds and the rest in microseconds: 2500 ms becomes 2 s and 500,000 µs.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ctx_ = redisConnectWithTimeout(host.c_str(), port, tv);
    if (!ctx_ || ctx_->err) {
        // Copied into a string because errstr lives in the context freed on the next line.
        const std::string why = ctx_ ? ctx_->errstr : "out of memory";
        if (ctx_) redisFree(ctx_);
        ctx_ = nullptr;
        throw StorageError("redis: cannot connect to " + host + ":" + std::to_string(port) + ": " + why);
    }
    // The connect timeout does not cover later traffic; this sets the limit for each command's
    // reads and writes.
    redisSetTimeout(ctx_, tv);
    if (password.empty()) return;
    try {
        command({"AUTH", password});
    } catch (const StorageError&) {
        // A constructor that throws gets no destructor call, so the context has to be freed here.
        redisFree(ctx_);
        ctx_ = nullptr;
        throw;
    }
}

RedisConnection::~RedisConnection() {
    if (ctx_) redisFree(ctx_);
}

void RedisConnection::waitAfterNext(int replicas, int ms) {
    waitReplicas_ = replicas;
    waitMs_ = ms;
}

// The command's own reply is returned unchecked, since script() has to see a NOSCRIPT error before
// check() throws it.
Reply RedisConnection::send(const std::vector<std::string>& args) {
    waited_ = -1;
    if (waitReplicas_ <= 0) {
        std::vector<const char*> argv;
        std::vector<std::size_t> lengths;
        for (const auto& a : args) {
            argv.push_back(a.data());
            lengths.push_back(a.size());
        }
        return Reply(redisCommandArgv(ctx_, static_cast<int>(argv.size()), argv.data(), lengths.data()));
    }
    const int replicas = waitReplicas_;
    // Disarmed before anything is sent: the wait applies to one command, even if that one fails.
    waitReplicas_ = 0;
    append(args);
    append({"WAIT", std::to_string(replicas), std::to_string(waitMs_)});
    void* raw = nullptr;
    if (redisGetReply(ctx_, &raw) != REDIS_OK) fail();
    Reply first(raw);
    raw = nullptr;
    // The second reply is read even when the first is an error, or the next command would take it
    // as its own.
    if (redisGetReply(ctx_, &raw) != REDIS_OK) fail();
    Reply wait(raw);
    check(wait);
    // Has to come after both append() calls, which reset it to -1.
    waited_ = wait.r->type == REDIS_REPLY_INTEGER ? wait.r->integer : 0;
    return first;
}

Reply RedisConnection::command(const std::vector<std::string>& args) {
    Reply reply = send(args);
    check(reply);
    return reply;
}

Reply RedisConnection::script(const char* body, const std::vector<std::string>& keys,
                              const std::vector<std::string>& args, bool readOnly) {
    // Keyed by the pointer, not the text: pass the same long-lived constant each time.
    auto& sha = shas_[body];
    // A wait armed for the script goes out with this load instead. The script then leaves waited()
    // at -1, and RedisPool::waitForReplicas() sends a WAIT of its own.
    if (sha.empty()) sha = text(command({"SCRIPT", "LOAD", body}).r);
    std::vector<std::string> argv{readOnly ? "EVALSHA_RO" : "EVALSHA", sha, std::to_string(keys.size())};
    argv.insert(argv.end(), keys.begin(), keys.end());
    argv.insert(argv.end(), args.begin(), args.end());
    Reply reply = send(argv);
    // NOSCRIPT means nothing was run, so sending the script again cannot apply it twice. The
    // emptied digest makes the second call load it first.
    if (reply.r && reply.r->type == REDIS_REPLY_ERROR && std::strncmp(reply.r->str, "NOSCRIPT", 8) == 0) {
        sha.clear();
        return script(body, keys, args, readOnly);
    }
    check(reply);
    return reply;
}

// Only fills the output buffer; the bytes leave when a reply is read.
void RedisConnection::append(const std::vector<std::string>& args) {
    waited_ = -1;
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const auto& a : args) {
        argv.push_back(a.data());
        lengths.push_back(a.size());
    }
    if (redisAppendCommandArgv(ctx_, static_cast<int>(argv.size()), argv.data(), lengths.data()) != REDIS_OK) fail();
}

// `replies` must equal the number of commands appended: one too many waits for an answer that
// never comes.
void RedisConnection::drain(std::size_t replies) {
    for (std::size_t i = 0; i < replies; ++i) {
        void* raw = nullptr;
        if (redisGetReply(ctx_, &raw) != REDIS_OK) fail();
        Reply reply(raw);
        check(reply);
    }
}

void RedisConnection::fail() {
    broken_ = true;
    throw StorageError(std::string("redis: ") + (ctx_->errstr[0] ? ctx_->errstr : "connection lost"));
}

// No reply at all means the connection is lost. An error reply leaves it usable, apart from the
// cases below that mark it broken.
void RedisConnection::check(const Reply& reply) {
    if (!reply.r) fail();
    if (reply.r->type != REDIS_REPLY_ERROR) return;
    const std::string message(reply.r->str, reply.r->len);
    // A master demoted by a failover, or one still loading its data: ask again elsewhere, or later.
    if (message.rfind("READONLY", 0) == 0 || message.rfind("LOADING", 0) == 0 || message.rfind("MASTERDOWN", 0) == 0)
        broken_ = true;
    throw StorageError("redis: " + message);
}

} // namespace tw::server
