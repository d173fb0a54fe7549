#pragma once
// A server of a test's (or a benchmark's) own on 127.0.0.1, written on raw sockets so that it can answer as
// no sound server would: it reads each request's head (and a body of the length it declares) and hands the
// socket to `respond`, which writes whatever it likes; the connection is closed after each answer.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace tw::test {

inline bool sendAll(int fd, const std::string& s) {
    for (std::size_t at = 0; at < s.size();) {
        const ssize_t n = ::send(fd, s.data() + at, s.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

class RawServer {
public:
    // `request` is the head of the request ("GET /v1/health HTTP/1.1\r\n...\r\n\r\n"). With no `respond`
    // nothing is accepted (a listener whose queue fills up).
    using Respond = std::function<void(int fd, const std::string& request)>;
    explicit RawServer(Respond respond, int backlog = 16) : respond_(std::move(respond)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, backlog) != 0) {
            ::close(fd_);
            throw std::runtime_error("cannot listen on the loopback");
        }
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        if (respond_) thread_ = std::thread([this] { serve(); });
    }
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;
    ~RawServer() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        if (thread_.joinable()) thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }
    std::string lastRequest() const {
        std::lock_guard lock(mutex_);
        return lastRequest_;
    }

private:
    void serve() {
        while (!stop_) {
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) return;
            std::string request;
            char buf[4096];
            std::size_t headEnd = std::string::npos;
            while ((headEnd = request.find("\r\n\r\n")) == std::string::npos) {
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, static_cast<std::size_t>(n));
            }
            if (headEnd != std::string::npos) {
                // Reads the body too: a socket closed with unread bytes is reset, and the answer may be lost.
                std::size_t left = declaredLength(request.substr(0, headEnd));
                const std::size_t have = request.size() - headEnd - 4;
                left = left > have ? left - have : 0;
                while (left > 0) {
                    const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                    if (n <= 0) break;
                    left -= std::min(left, static_cast<std::size_t>(n));
                }
                request.resize(headEnd + 4);
            }
            {
                std::lock_guard lock(mutex_);
                lastRequest_ = request;
            }
            respond_(c, request);
            ::close(c);
        }
    }
    static std::size_t declaredLength(const std::string& head) {
        for (const char* name : {"\r\nContent-Length: ", "\r\ncontent-length: "})
            if (const std::size_t at = head.find(name); at != std::string::npos)
                return std::strtoull(head.c_str() + at + std::char_traits<char>::length(name), nullptr, 10);
        return 0;
    }

    Respond respond_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::string lastRequest_;
    std::thread thread_;
};

} // namespace tw::test
