/*
 * Serves HTTP/1.1 over non-blocking sockets with one epoll loop and a pool of worker threads. The
 * loop in run accepts connections, reads them, and has advance parse what has arrived; a complete
 * request is answered on the spot if the router can, or queued for a worker. The worker runs the
 * route and writes the answer itself when it can, otherwise hands the bytes back through done_ and
 * the eventfd. Each connection has one owner at a time, the loop or a worker, marked by its worker
 * flag. bind must succeed before run, and stop ends run.
 */
#include "server/http/EventFront.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "server/http/ProxyLine.h"

namespace tw::server::http {

namespace {

using Clock = std::chrono::steady_clock;

const char* reasonText(int status) {
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 417: return "Expectation Failed";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return status < 400 ? "OK" : status < 500 ? "Bad Request" : "Server Error";
    }
}

std::string peerText(const sockaddr_storage& a) {
    char buf[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, buf, sizeof buf);
    else if (a.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(a).sin6_addr, buf, sizeof buf);
    return buf;
}

} // namespace

// Content-Length is taken from the body, as a client on a kept-open connection needs it to tell
// where the answer ends. HTTP/1.1 keeps connections open by default, so only closing is announced.
std::string serialize(const Response& res, bool keepAlive) {
    std::string out;
    out.reserve(160 + res.body.size());
    out += "HTTP/1.1 ";
    out += std::to_string(res.status);
    out += ' ';
    out += reasonText(res.status);
    out += "\r\nContent-Type: ";
    out += res.contentType;
    out += "\r\nContent-Length: ";
    out += std::to_string(res.body.size());
    out += keepAlive ? "\r\n" : "\r\nConnection: close\r\n";
    for (const auto& [k, v] : res.headers) {
        out += k;
        out += ": ";
        out += v;
        out += "\r\n";
    }
    out += "\r\n";
    out += res.body;
    return out;
}

namespace {

// The epoll key of a connection: its descriptor and its generation, so an event queued for a connection
// already closed never reaches the next one given the same descriptor.
std::uint64_t keyOf(int fd, std::uint64_t generation) { return generation << 24 | static_cast<std::uint64_t>(fd); }

} // namespace

// A connection goes from head to body, then to busy while a worker has the request, or straight to
// writing when the loop answers, and back to head when it is kept alive. Draining is entered after
// a refusal and ends in a close. Each object is held by a unique_ptr, so a job can point at it
// while connections_ grows.
struct EventFront::Connection {
    enum class State { head, body, busy, writing, draining };
    int fd = -1;
    std::uint64_t generation = 0;
    std::string peer;
    bool awaitingProxyLine = false;
    State state = State::head;
    std::string in;
    std::size_t scanned = 0; // bytes of `in` already searched for the head's end
    std::size_t headEnd = 0;
    std::size_t reserved = 0; // the body bytes counted in buffered_
    RequestHead head;
    std::string out;
    std::size_t written = 0;
    bool keepAlive = true;
    bool peerClosed = false;
    bool linger = false; // refused mid-request: read and drop what the client still sends, then close
    std::size_t drained = 0;
    bool closed = false; // kept until the end of the loop's turn: callers may still hold it
    // A worker runs its request: the loop leaves it alone until the worker hands it back (stores false).
    std::atomic<bool> worker{false};
    int served = 0;
    // The mask epoll was last given. watch compares against it, so code that calls epoll_ctl
    // itself must keep it in step.
    std::uint32_t events = 0;
    Clock::time_point deadline;
};

EventFront::EventFront(FrontConfig config, const Router& router, AnswerHook onAnswer)
    : config_(std::move(config)), router_(router), onAnswer_(std::move(onAnswer)) {}

// The loop must have left run by now, as its descriptors and connections go away here. Answers not
// yet written out are dropped.
EventFront::~EventFront() {
    stop();
    for (auto& t : workers_) t.join();
    for (auto& [fd, c] : connections_) ::close(fd);
    for (int fd : {listenFd_, epollFd_, wakeFd_, spareFd_})
        if (fd >= 0) ::close(fd);
}

bool EventFront::bind() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(config_.host.c_str(), std::to_string(config_.port).c_str(), &hints, &found) != 0) return false;
    for (addrinfo* a = found; a && listenFd_ < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 4096) == 0) listenFd_ = fd;
        else ::close(fd);
    }
    ::freeaddrinfo(found);
    if (listenFd_ < 0) return false;
    // The port is read back from the socket because a configured port of 0 lets the system pick
    // one.
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &len);
    port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                              : reinterpret_cast<sockaddr_in&>(bound).sin_port);
    epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = keyOf(listenFd_, 0);
    ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &ev);
    ev.data.u64 = keyOf(wakeFd_, 0);
    ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev);
    spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    return true;
}

// The flag alone would be noticed once the 250 ms of epoll_wait are over; the eventfd write ends
// that wait at once. The sockets are closed by the destructor, not here.
void EventFront::stop() {
    stopping_ = true;
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
    }
}

void EventFront::run() {
    for (int i = 0; i < config_.workers; ++i) workers_.emplace_back([this] { work(); });
    std::vector<epoll_event> events(1024);
    auto lastSweep = Clock::now();
    while (!stopping_) {
        // The 250 ms limit lets sweep run when there is no traffic. A failed wait returns -1, and
        // the loop below then handles nothing.
        const int n = ::epoll_wait(epollFd_, events.data(), static_cast<int>(events.size()), 250);
        for (int i = 0; i < n; ++i) {
            const std::uint64_t key = events[static_cast<std::size_t>(i)].data.u64;
            // The low 24 bits are the descriptor: generation 2 on descriptor 9 makes the key
            // 33554441, and masking it gives 9 again.
            const int fd = static_cast<int>(key & 0xFFFFFF);
            const std::uint32_t what = events[static_cast<std::size_t>(i)].events;
            if (key == keyOf(listenFd_, 0)) {
                acceptAll();
            } else if (key == keyOf(wakeFd_, 0)) {
                // The counter is reset before done_ is taken. A worker that adds an answer after
                // the swap writes the eventfd later still, so the next wait returns at once; in
                // the reverse order its signal could be swallowed here.
                std::uint64_t count = 0;
                [[maybe_unused]] auto r = ::read(wakeFd_, &count, sizeof count);
                std::vector<Done> ready;
                {
                    std::lock_guard lock(doneMutex_);
                    ready.swap(done_);
                }
                for (Done& d : ready) finish(std::move(d));
            } else if (auto it = connections_.find(fd); it != connections_.end() &&
                                                        keyOf(fd, it->second->generation) == key &&
                                                        !it->second->worker.load(std::memory_order_acquire)) {
                Connection& c = *it->second;
                // An error or full hang-up goes first, as no answer can get through. A half-close
                // that comes with EPOLLIN goes to onReadable, which finds the end by reading;
                // alone it is masked out, because level-triggered epoll would report it on each
                // wait.
                if (what & (EPOLLERR | EPOLLHUP)) close(c);
                else if (what & EPOLLOUT) onWritable(c);
                else if (what & EPOLLIN) onReadable(c);
                else if (what & EPOLLRDHUP) watch(c, c.events & ~static_cast<std::uint32_t>(EPOLLRDHUP)); // seen once
            }
        }
        if (Clock::now() - lastSweep > std::chrono::milliseconds(250)) {
            sweep();
            lastSweep = Clock::now();
        }
        // Handlers above may still hold references to connections closed during this turn and test
        // c.closed, so the objects are freed only now.
        closed_.clear();
    }
    {
        // Besides dropping requests no worker has begun, taking the mutex makes the notify below
        // reach the workers: once the lock is had, each has either seen stopping_ or is already
        // waiting.
        std::lock_guard lock(jobsMutex_);
        jobs_.clear();
    }
    jobsReady_.notify_all();
    for (auto& t : workers_) t.join();
    workers_.clear();
}

void EventFront::acceptAll() {
    for (;;) {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors: the listening socket stays ready and the loop would spin on it. The spare
            // descriptor makes room to take the connection and close it at once.
            if ((errno == EMFILE || errno == ENFILE) && spareFd_ >= 0) {
                ::close(spareFd_);
                const int shed = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (shed >= 0) ::close(shed);
                spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                if (onAnswer_) onAnswer_("", 503);
                continue;
            }
            return; // EAGAIN: all taken
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Over the limit the client gets a 503 in a single send that is not retried: the socket is
        // not in connections_, so nothing would finish the write later.
        if (connections_.size() >= config_.maxConnections) {
            Response busy;
            busy.error(503, "too many open connections");
            busy.headers.emplace_back("Retry-After", "1");
            const std::string bytes = serialize(busy, false);
            [[maybe_unused]] auto n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            ::close(fd);
            if (onAnswer_) onAnswer_("", 503);
            continue;
        }
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->generation = ++generations_;
        c->peer = peerText(addr);
        c->awaitingProxyLine = config_.proxyProtocolFrom.count(c->peer) > 0;
        c->deadline = Clock::now() + std::chrono::milliseconds(config_.idleTimeoutMs);
        Connection& ref = *c;
        connections_[fd] = std::move(c);
        open_ = connections_.size();
        epoll_event ev{};
        // Without EPOLLET events are level-triggered: data left in the socket is reported again,
        // so a handler may stop reading early.
        ev.events = ref.events = EPOLLIN | EPOLLRDHUP;
        ev.data.u64 = keyOf(fd, ref.generation);
        ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev);
    }
}

void EventFront::watch(Connection& c, std::uint32_t events) {
    if (events == c.events) return;
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = keyOf(c.fd, c.generation);
    ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, c.fd, &ev);
    c.events = events;
}

void EventFront::onReadable(Connection& c) {
    char buf[64 * 1024];
    if (c.state == Connection::State::draining) {
        // Closing at once with unread bytes would reset the connection, and the client might never read
        // the refusal it was sent.
        for (;;) {
            const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
            if (n > 0 && (c.drained += static_cast<std::size_t>(n)) < (16u << 20)) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n < 0 && errno == EINTR) continue;
            close(c);
            return;
        }
    }
    for (;;) {
        const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
        if (n > 0) {
            // The first bytes of a request replace the idle deadline by the head's. Later bytes do
            // not move it, so a client sending one byte at a time still has headTimeoutMs for the
            // whole head.
            const bool wasIdle = c.in.empty() && c.state == Connection::State::head;
            c.in.append(buf, static_cast<std::size_t>(n));
            if (wasIdle) c.deadline = Clock::now() + std::chrono::milliseconds(config_.headTimeoutMs);
            // Past what the head and this request's body may take: no need to read on.
            if (c.state == Connection::State::head && c.in.size() > config_.head.bytes + 4) break;
            if (c.state == Connection::State::body && c.in.size() >= c.headEnd + c.head.bodyLength) break;
            // A short read most likely emptied the socket, so the extra recv that would say EAGAIN
            // is saved; epoll reports whatever comes after.
            if (static_cast<std::size_t>(n) < sizeof buf) break;
            continue;
        }
        if (n == 0) {
            // The client sent all it will: what it asked for is still answered, then the connection closes.
            c.peerClosed = true;
            break;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            close(c);
            return;
        }
        if (errno == EINTR) continue;
        break;
    }
    advance(c);
    // advance could not complete a request and the client sends no more, so the rest will not
    // come. A request that is busy or being answered is left to finish.
    if (!c.closed && c.peerClosed && (c.state == Connection::State::head || c.state == Connection::State::body))
        close(c);
}

void EventFront::advance(Connection& c) {
    // The balancer's connections start with a PROXY line; a request straight from the same address (an
    // operator on that machine) goes as it is.
    if (c.awaitingProxyLine) {
        constexpr std::string_view kStart = "PROXY ";
        // Compares only as many bytes as have come: "PRO" still fits and waits for more, while
        // "GET" does not and is handled as a plain request.
        const std::size_t n = std::min(c.in.size(), kStart.size());
        if (c.in.compare(0, n, kStart, 0, n) != 0) {
            c.awaitingProxyLine = false;
        } else {
            const std::size_t eol = c.in.find("\r\n");
            if (eol == std::string::npos && c.in.size() < kProxyLineMax) return;
            const auto line =
                eol == std::string::npos ? std::nullopt : parseProxyLine(std::string_view(c.in).substr(0, eol));
            if (!line) {
                refuse(c, 400, "malformed PROXY line");
                return;
            }
            if (!line->source.empty()) c.peer = line->source;
            c.in.erase(0, eol + 2);
            c.awaitingProxyLine = false;
            // The balancer sends the line as the client connects: no request has begun yet.
            if (c.in.empty()) c.deadline = Clock::now() + std::chrono::milliseconds(config_.idleTimeoutMs);
        }
    }
    if (c.state == Connection::State::head) {
        // The blank line may be split between two reads, so the search steps back three bytes:
        // with 100 bytes already searched it starts at 97.
        const std::size_t from = c.scanned > 3 ? c.scanned - 3 : 0;
        const std::size_t end = c.in.find("\r\n\r\n", from);
        if (end == std::string::npos) {
            c.scanned = c.in.size();
            if (c.in.size() > config_.head.bytes)
                refuse(c, 431, "request head is over " + std::to_string(config_.head.bytes) + " bytes");
            return;
        }
        HeadRefusal why;
        auto head = parseHead(std::string_view(c.in).substr(0, end), config_.head, why);
        if (!head) {
            refuse(c, why.status, why.reason);
            return;
        }
        c.head = std::move(*head);
        c.headEnd = end + 4;
        const std::size_t limit = router_.bodyLimit(c.head.request.method, c.head.request.target);
        if (c.head.bodyLength > limit) {
            refuse(c, 413,
                   "body of " + std::to_string(c.head.bodyLength) + " bytes is over this route's limit of " +
                       std::to_string(limit));
            return;
        }
        // The declared length is counted in full before the body has come, so bodies arriving side
        // by side cannot together pass maxBuffered. Only the loop adds to the count, so nothing
        // can slip in between the check and the addition. The share is given back when the answer
        // is ready or the connection closes.
        if (buffered_ + c.head.bodyLength > config_.maxBuffered) {
            refuse(c, 503, "too many bodies being read; try again", true);
            return;
        }
        c.reserved = c.head.bodyLength;
        buffered_ += c.reserved;
        c.state = Connection::State::body;
        c.deadline = Clock::now() + std::chrono::milliseconds(config_.bodyTimeoutMs);
        if (c.head.expectContinue && c.in.size() < c.headEnd + c.head.bodyLength) {
            const std::string go = "HTTP/1.1 100 Continue\r\n\r\n";
            [[maybe_unused]] auto n = ::send(c.fd, go.data(), go.size(), MSG_NOSIGNAL);
        }
    }
    if (c.state != Connection::State::body || c.in.size() < c.headEnd + c.head.bodyLength) return;
    Request req = std::move(c.head.request);
    req.body.assign(c.in, c.headEnd, c.head.bodyLength);
    req.peer = c.peer;
    c.in.erase(0, c.headEnd + c.head.bodyLength);
    c.scanned = 0;
    // served counts the requests on this connection: with keepAliveRequests at 100 the hundredth
    // makes 100 < 100 false, so its answer closes the connection.
    c.keepAlive = c.head.keepAlive && !c.peerClosed && ++c.served < config_.keepAliveRequests;
    // What a route answers from memory goes out from here, with no worker woken. Not when more requests
    // came behind it: those would be answered here one inside the other.
    if (c.in.empty()) {
        Response res;
        if (const std::string_view route = router_.answerAtOnce(req, res); !route.empty()) {
            if (onAnswer_) onAnswer_(route, res.status);
            buffered_ -= c.reserved;
            c.reserved = 0;
            send(c, serialize(res, c.keepAlive), c.keepAlive);
            return;
        }
    }
    queue(c, std::move(req));
}

void EventFront::queue(Connection& c, Request request) {
    bool full = false;
    {
        // The state, the mask and the flag are set before push_back and under the lock, so no
        // worker can take the job while the connection is still the loop's.
        std::lock_guard lock(jobsMutex_);
        full = jobs_.size() >= config_.queueLimit;
        if (!full) {
            // One request at a time per connection; the next waits in the socket. Not even a hang-up is
            // reported while the worker has it (once, at most, which the loop then ignores).
            c.state = Connection::State::busy;
            // This mask differs from the usual one, so the next watch does call epoll_ctl and arms
            // the socket again.
            watch(c, EPOLLONESHOT);
            c.worker.store(true, std::memory_order_release);
            jobs_.push_back({&c, c.fd, c.generation, c.keepAlive, std::move(request)});
            queued_ = jobs_.size();
        }
    }
    if (full) {
        Response busy;
        busy.error(503, "the server is busy; try again");
        busy.headers.emplace_back("Retry-After", "1");
        if (onAnswer_) onAnswer_("", 503);
        buffered_ -= c.reserved;
        c.reserved = 0;
        send(c, serialize(busy, c.keepAlive), c.keepAlive);
        return;
    }
    jobsReady_.notify_one();
}

void EventFront::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(jobsMutex_);
            jobsReady_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            queued_ = jobs_.size();
        }
        Response res;
        const std::string_view route = router_.dispatch(job.request, res);
        if (onAnswer_) onAnswer_(route, res.status);
        std::string bytes = serialize(res, job.keepAlive);
        if (answerDirectly(*job.connection, bytes, job.keepAlive)) continue;
        Done d{job.fd, job.generation, std::move(bytes)};
        {
            std::lock_guard lock(doneMutex_);
            done_.push_back(std::move(d));
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
    }
}

// The common case needs no hop back through the loop: the answer fits the socket, nothing came behind
// the request, and the connection stays open. The loop has not touched the connection since it queued
// the request, so what the worker reads of it and the descriptor it writes to are still its own.
bool EventFront::answerDirectly(Connection& c, std::string& bytes, bool keepAlive) {
    // These cases need the loop: a closing connection is torn down there, and a request already
    // read into `in` would raise no epoll event, so it has to be picked up by advance.
    if (!keepAlive || !c.in.empty() || c.peerClosed) return false;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(c.fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) sent += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR) continue;
        else break;
    }
    // A full socket or an error leaves the rest to the loop: of 5000 bytes with 3000 sent, the
    // last 2000 go back, and onWritable sends them or closes the connection.
    if (sent < bytes.size()) {
        bytes.erase(0, sent);
        return false;
    }
    buffered_ -= c.reserved;
    c.reserved = 0;
    c.state = Connection::State::head;
    c.deadline = Clock::now() + std::chrono::milliseconds(config_.idleTimeoutMs);
    c.events = EPOLLIN | EPOLLRDHUP;
    epoll_event ev{};
    ev.events = c.events;
    ev.data.u64 = keyOf(c.fd, c.generation);
    // State, deadline and mask are written before this store because the loop may read them right
    // after it. The store comes before the epoll_ctl so that run does not pass over the next event
    // as a worker's.
    c.worker.store(false, std::memory_order_release);
    ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, c.fd, &ev);
    return true;
}

void EventFront::finish(Done done) {
    auto it = connections_.find(done.fd);
    if (it == connections_.end() || it->second->generation != done.generation) return; // closed meanwhile
    Connection& c = *it->second;
    c.worker.store(false, std::memory_order_relaxed); // the loop's again (the worker handed it over)
    buffered_ -= c.reserved;
    c.reserved = 0;
    send(c, std::move(done.bytes), c.keepAlive);
}

// Writes at once rather than waiting for epoll, and may close the connection or start on its next
// request before it returns, so a caller that goes on using c must check c.closed.
void EventFront::send(Connection& c, std::string bytes, bool keepAlive) {
    c.out = std::move(bytes);
    c.written = 0;
    c.keepAlive = keepAlive;
    c.state = Connection::State::writing;
    c.deadline = Clock::now() + std::chrono::milliseconds(config_.writeTimeoutMs);
    onWritable(c);
}

void EventFront::onWritable(Connection& c) {
    while (c.written < c.out.size()) {
        const ssize_t n = ::send(c.fd, c.out.data() + c.written, c.out.size() - c.written, MSG_NOSIGNAL);
        if (n > 0) {
            c.written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            watch(c, EPOLLOUT | EPOLLRDHUP);
            return;
        }
        close(c);
        return;
    }
    // A refused client may still be sending. Ending only the write side shows it that the answer
    // is complete, while what it sends is read and dropped for about two seconds at most.
    if (!c.keepAlive && c.linger && !c.peerClosed) {
        ::shutdown(c.fd, SHUT_WR);
        c.state = Connection::State::draining;
        c.deadline = Clock::now() + std::chrono::seconds(2);
        watch(c, EPOLLIN | EPOLLRDHUP);
        return;
    }
    if (!c.keepAlive) {
        close(c);
        return;
    }
    c.out.clear();
    c.state = Connection::State::head;
    c.deadline = Clock::now() + std::chrono::milliseconds(c.in.empty() ? config_.idleTimeoutMs : config_.headTimeoutMs);
    watch(c, EPOLLIN | EPOLLRDHUP);
    if (!c.in.empty()) advance(c); // a request that came behind the last one
    // With the client's side closed, only a request in hand keeps the connection; a partial one
    // can no longer be completed.
    if (!c.closed && c.peerClosed && c.state != Connection::State::busy && c.state != Connection::State::writing)
        close(c);
}

// Answers an error from the loop with keepAlive false, so the connection ends after it. The hook
// gets an empty route, as none ran. The caller must return at once, since c may already be closed
// or draining.
void EventFront::refuse(Connection& c, int status, const std::string& reason, bool retryLater) {
    Response res;
    res.error(status, reason);
    if (retryLater) res.headers.emplace_back("Retry-After", "1");
    if (onAnswer_) onAnswer_("", status);
    // What the client sent past this point is not read: the connection closes after the answer.
    c.in.clear();
    c.linger = true;
    send(c, serialize(res, false), false);
}

void EventFront::close(Connection& c) {
    if (c.closed) return;
    c.closed = true;
    buffered_ -= c.reserved;
    c.reserved = 0;
    ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, c.fd, nullptr);
    ::close(c.fd);
    // The object moves to closed_ before the erase: c still refers to it, and the functions
    // further up the call go on reading c.closed.
    auto it = connections_.find(c.fd);
    closed_.push_back(std::move(it->second));
    connections_.erase(it);
    open_ = connections_.size();
}

void EventFront::sweep() {
    const auto now = Clock::now();
    // Collected first, because close and refuse can erase from connections_, which would break the
    // iteration. The pointers stay good, as closed_ keeps the objects until the turn ends.
    std::vector<Connection*> late;
    // The flag is loaded before state and deadline, which the worker may change until it lets the
    // connection go.
    for (auto& [fd, c] : connections_)
        if (!c->worker.load(std::memory_order_acquire) && c->state != Connection::State::busy && now > c->deadline)
            late.push_back(c.get());
    for (Connection* c : late) {
        if (c->state == Connection::State::writing || c->state == Connection::State::draining ||
            (c->state == Connection::State::head && c->in.empty()))
            close(*c); // a client that does not read, or a kept-alive one gone quiet
        else refuse(*c, 408, c->state == Connection::State::head ? "request head too slow" : "request body too slow");
    }
}

} // namespace tw::server::http
