#pragma once
// The HTTP front: one thread waits on every connection with epoll and reads requests as they come, in
// any number of pieces; a request read whole goes to a bounded queue that a few workers run through
// the router. An open connection costs a few hundred bytes and no thread, so idle or slow clients
// hold nothing the others need: each part of a request has a deadline (408 past it), the head and the
// body have size limits (431, 413), a full queue is answered 503 with Retry-After at once.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/http/RequestHead.h"
#include "server/http/Router.h"

namespace tw::server::http {

struct FrontConfig {
    std::string host = "127.0.0.1";
    int port = 8787; // 0: any free port (see port())
    int workers = 16;
    std::size_t queueLimit = 16384;       // requests read whole, waiting for a worker (503 past it)
    std::size_t maxConnections = 16000;   // open at once (503 and closed past it)
    std::size_t maxBuffered = 512u << 20; // bytes of bodies being read, all connections together
    HeadLimits head;
    int headTimeoutMs = 10000;  // from a request's first byte to its empty line
    int bodyTimeoutMs = 30000;  // from the head to the body's last byte
    int idleTimeoutMs = 60000;  // a kept-alive connection with no request under way
    int writeTimeoutMs = 10000; // an answer the client does not read
    int keepAliveRequests = 100000;
    // Peers (a TCP balancer) whose connections may start with a PROXY line naming the client.
    std::set<std::string> proxyProtocolFrom;
};

// Called after every answer: the route's pattern ("" when the front answered itself) and the status.
using AnswerHook = std::function<void(std::string_view route, int status)>;

class EventFront {
public:
    EventFront(FrontConfig config, const Router& router, AnswerHook onAnswer = {});
    ~EventFront();
    EventFront(const EventFront&) = delete;
    EventFront& operator=(const EventFront&) = delete;

    // False when the address cannot be bound.
    bool bind();
    int port() const { return port_; }
    // Serves until stop().
    void run();
    // Safe from a signal handler.
    void stop();

    std::size_t openConnections() const { return open_.load(); }
    std::size_t queueDepth() const { return queued_.load(); }

private:
    struct Connection;
    struct Job {
        Connection* connection; // the worker's until it answers: the loop neither reads nor closes it
        int fd;
        std::uint64_t generation;
        bool keepAlive;
        Request request;
    };
    struct Done {
        int fd;
        std::uint64_t generation;
        std::string bytes;
    };

    void acceptAll();
    void onReadable(Connection& c);
    void onWritable(Connection& c);
    // Takes what the buffer holds as far as it goes: a head, a body, a request handed on.
    void advance(Connection& c);
    void refuse(Connection& c, int status, const std::string& reason, bool retryLater = false);
    void queue(Connection& c, Request request);
    void finish(Done done);
    void send(Connection& c, std::string bytes, bool keepAlive);
    void watch(Connection& c, std::uint32_t events);
    void close(Connection& c);
    void sweep();
    void work();
    // Sends a whole answer from the worker and hands the connection back to the loop, reading again;
    // false (nothing changed but `bytes`, less what went out) when the loop must finish it.
    bool answerDirectly(Connection& c, std::string& bytes, bool keepAlive);

    FrontConfig config_;
    const Router& router_;
    AnswerHook onAnswer_;
    int listenFd_ = -1;
    int epollFd_ = -1;
    int wakeFd_ = -1;  // eventfd: answers ready, or stop
    int spareFd_ = -1; // given up to shed a connection when descriptors run out
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::uint64_t generations_ = 0;
    std::unordered_map<int, std::unique_ptr<Connection>> connections_;
    std::vector<std::unique_ptr<Connection>> closed_;
    std::atomic<std::size_t> buffered_{0};
    std::atomic<std::size_t> open_{0};
    std::atomic<std::size_t> queued_{0};

    std::mutex jobsMutex_;
    std::condition_variable jobsReady_;
    std::deque<Job> jobs_;
    std::mutex doneMutex_;
    std::vector<Done> done_;
    std::vector<std::thread> workers_;
};

// The bytes of an HTTP/1.1 answer.
std::string serialize(const Response& res, bool keepAlive);

} // namespace tw::server::http
