#include "platform/services/OnlineWorker.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/desktop/Gzip.h"
#include "platform/desktop/HostLookup.h"
#include "platform/desktop/HttpClient.h"
#include "platform/services/OnlineAnswers.h"
#include "platform/services/ServiceUrl.h"

namespace tw {

const bool OnlineWorker::kMayBeWaitedFor = true;

OnlineWorker::OnlineWorker(const std::string& url, Timeouts timeouts) : timeouts_(timeouts) {
    // Checked before the library sees it: its own reader of addresses is a recursive regular expression.
    std::string problem;
    if (const auto parsed = ServiceUrl::parse(url, problem)) {
        host_ = parsed->host.front() == '[' ? parsed->host.substr(1, parsed->host.size() - 2) : parsed->host;
        port_ = parsed->port;
        client_ = std::make_shared<HttpClient>(parsed->scheme, host_, port_, timeouts_.maxAnswerBytes);
        httplib::ClientImpl& library = client_->library();
        library.set_connection_timeout(std::chrono::milliseconds(timeouts_.connectMs));
        library.set_read_timeout(std::chrono::milliseconds(timeouts_.readMs));
        library.set_write_timeout(std::chrono::milliseconds(timeouts_.readMs));
        library.set_keep_alive(true);
        library.set_tcp_nodelay(true);
        library.set_decompress(false);
        library.set_follow_location(false);
    } else {
        badUrl_ = "the server address " + problem;
    }
    if (::pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0) wakeFds_[0] = wakeFds_[1] = -1;
    thread_ = std::thread([this] { loop(); });
    watchdog_ = std::thread([this] { watch(); });
}

OnlineWorker::~OnlineWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    watchWake_.notify_all();
    if (wakeFds_[1] >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(wakeFds_[1], "x", 1);
    }
    if (client_) client_->library().stop(); // a request under way ends now
    thread_.join();
    watchdog_.join();
    for (int fd : wakeFds_)
        if (fd >= 0) ::close(fd);
}

void OnlineWorker::run(std::function<OnlineJob(Session&)> job, std::function<void(const std::string&)> failed) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(Job{std::move(job), std::move(failed), {}});
    }
    wake_.notify_one();
}

std::size_t OnlineWorker::busy() const {
    std::lock_guard lock(mutex_);
    return jobs_.size() + (running_ ? 1 : 0);
}

void OnlineWorker::loop() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (stop_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            running_ = true;
        }
        // Nothing a job meets may take the game down; what it could not finish is reported, not swallowed. Its
        // requests answer before they return here, so the job runs to its end at once.
        report(job, start(job, session_));
        job = {};
        std::lock_guard lock(mutex_);
        running_ = false;
    }
}

void OnlineWorker::watch() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (!deadline_) {
            watchWake_.wait(lock);
            continue;
        }
        const auto until = *deadline_;
        if (watchWake_.wait_until(lock, until) == std::cv_status::timeout && deadline_ && *deadline_ <= until &&
            std::chrono::steady_clock::now() >= *deadline_) {
            deadline_.reset();
            expired_ = true;
            client_->library().stop(); // the request under way fails at once, in whichever phase it is
        }
    }
}

void OnlineWorker::setResolver(Resolver resolve) { resolve_ = std::move(resolve); }

bool OnlineWorker::reachable(int ms, std::string& why) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The name first, on a thread of its own: the system's resolver cannot be cut short.
    if (!lookup_) lookup_ = std::make_shared<HostLookup>(resolve_ ? resolve_ : HostLookup::system, host_);
    switch (lookup_->wait(ms, wakeFds_[0])) {
    case HostLookup::Outcome::Stopped: why = "stopped"; return false;
    case HostLookup::Outcome::TimedOut:
        why = "no answer (the server's name was not found within " + std::to_string(ms) + " ms)";
        return false; // the next request waits for the same lookup: one at most is under way
    case HostLookup::Outcome::Done: break;
    }
    const Resolved named = lookup_->result();
    lookup_.reset();
    if (named.addresses.empty()) {
        why = "no answer (cannot find the server: " + online::printable(named.problem, 80) + ")";
        return false;
    }
    why = "no answer (no connection within " + std::to_string(ms) + " ms)";
    for (const std::string& address : named.addresses) {
        switch (connectTo(address, until, why)) {
        case Connect::Made:
            // The library connects to the address found here and never looks the name up itself.
            client_->library().set_hostname_addr_map({{host_, address}});
            return true;
        case Connect::Stopped: why = "stopped"; return false;
        case Connect::Failed: break;
        }
    }
    return false;
}

OnlineWorker::Connect OnlineWorker::connectTo(const std::string& address, std::chrono::steady_clock::time_point until,
                                              std::string& why) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV; // numeric: nothing is looked up again
    addrinfo* found = nullptr;
    if (::getaddrinfo(address.c_str(), std::to_string(port_).c_str(), &hints, &found) != 0) return Connect::Failed;
    Connect outcome = Connect::Failed;
    const int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, found->ai_protocol);
    if (fd < 0) {
        why = std::string("no answer (") + std::strerror(errno) + ")";
    } else if (::connect(fd, found->ai_addr, found->ai_addrlen) == 0) {
        outcome = Connect::Made;
    } else if (errno == EINPROGRESS) {
        pollfd fds[2] = {{fd, POLLOUT, 0}, {wakeFds_[0], POLLIN, 0}};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        const int n = ::poll(fds, wakeFds_[0] >= 0 ? 2 : 1, static_cast<int>(std::max<long long>(0, left.count())));
        int error = 0;
        socklen_t len = sizeof error;
        if (n > 0 && (fds[1].revents & POLLIN)) outcome = Connect::Stopped;
        else if (n > 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0)
            outcome = Connect::Made;
        else if (n > 0) why = std::string("no answer (") + std::strerror(error) + ")";
    } else {
        why = std::string("no answer (") + std::strerror(errno) + ")";
    }
    if (fd >= 0) ::close(fd);
    ::freeaddrinfo(found);
    return outcome;
}

OnlineResponse OnlineWorker::send(const std::string& method, const std::string& path, const std::string& body,
                                  const std::string& token, int readMs) {
    {
        std::lock_guard lock(mutex_);
        if (stop_) return {0, nullptr, "stopped"};
    }
    if (!client_) return {0, nullptr, badUrl_};
    const int reads = readMs > 0 ? readMs : timeouts_.readMs;
    const int total = std::max(timeouts_.totalMs, timeouts_.connectMs + reads);
    const auto started = std::chrono::steady_clock::now();
    // The library's connect cannot be cut short: a connection is tried here first, where closing the game can.
    if (!client_->library().is_socket_open()) {
        std::string why;
        if (!reachable(timeouts_.connectMs, why)) return {0, nullptr, why};
    }

    httplib::Request req;
    req.method = method;
    req.path = path;
    req.headers.emplace("Accept-Encoding", "identity"); // nothing compressed: the limit is on what arrives
    if (!token.empty()) req.headers.emplace("Authorization", "Bearer " + token);
    if (method == "POST") {
        // A run's replay is text that shrinks twenty-fold: long runs stay within the server's body limit and
        // go fast on a slow network. The server inflates any posted body.
        if (body.size() >= kGzipFrom) {
            req.body = gzipText(body);
            req.headers.emplace("Content-Encoding", "gzip");
        } else {
            req.body = body;
        }
        req.headers.emplace("Content-Type", "application/json");
    }
    std::string answer, refused;
    const std::size_t limit = timeouts_.maxAnswerBytes;
    req.response_handler = [&](const httplib::Response& r) {
        const std::string encoding = r.get_header_value("Content-Encoding");
        if (!encoding.empty() && encoding != "identity") {
            refused = "a compressed answer (" + online::printable(encoding, 40) + ") that was not asked for";
            return false;
        }
        const std::string length = r.get_header_value("Content-Length");
        std::uint64_t declared = 0;
        for (char c : length)
            declared = c >= '0' && c <= '9' && declared <= limit ? declared * 10 + (c - '0') : limit + 1;
        if (declared > limit) {
            refused = "an answer of more than " + std::to_string(limit) + " bytes";
            return false;
        }
        return true;
    };
    req.content_receiver = [&](const char* data, std::size_t n, std::uint64_t, std::uint64_t) {
        if (n > limit - answer.size()) {
            refused = "an answer of more than " + std::to_string(limit) + " bytes";
            return false;
        }
        answer.append(data, n);
        return true;
    };
    client_->library().set_read_timeout(std::chrono::milliseconds(reads));
    {
        std::lock_guard lock(mutex_);
        deadline_ = started + std::chrono::milliseconds(total);
        expired_ = false;
    }
    watchWake_.notify_all();
    httplib::Response res;
    httplib::Error error = httplib::Error::Success;
    const bool sent = client_->send(req, res, error);
    bool expired = false;
    {
        std::lock_guard lock(mutex_);
        deadline_.reset();
        expired = std::exchange(expired_, false);
    }
    if (refused.empty()) refused = client_->refused();
    if (!refused.empty()) {
        client_->library().stop(); // the rest of that answer is not read: the connection goes
        return {0, nullptr, "refused " + refused};
    }
    if (expired) return {0, nullptr, "no answer within " + std::to_string(total) + " ms"};
    if (!sent) return {0, nullptr, "no answer (" + httplib::to_string(error) + ")"};
    return {res.status, online::parseAnswer(answer), {}};
}

// A request here is a blocking call on the worker's thread: the answer is there when the job goes on.
bool OnlineWorker::Request::await_ready() {
    response = worker.send(method, path, body, token, readMs);
    return true;
}

bool OnlineWorker::Request::await_suspend(coro::coroutine_handle<>) { return false; }

} // namespace tw
