/*
 * Runs one blocking name lookup on a detached thread and lets a caller wait for it with poll,
 * beside a second descriptor that can end the wait early. The thread and the HostLookup share one
 * state: the thread stores its answer there under the mutex, then writes to the pipe that wait()
 * polls. A lookup that cannot start is stored as a finished answer with a problem text, so it
 * reaches the caller through wait() and result() too.
 */
#include "platform/desktop/HostLookup.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace tw {

struct HostLookup::Shared {
    std::mutex mutex;
    bool done = false;
    OnlineWorker::Resolved result;
    int fds[2] = {-1, -1}; // the lookup's thread writes a byte when it is done
    // Runs when the last owner lets go, so a thread that outlives its HostLookup still has an open
    // pipe to write to.
    ~Shared() {
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
};

HostLookup::HostLookup(const OnlineWorker::Resolver& resolve, const std::string& host)
    : shared_(std::make_shared<Shared>()) {
    if (::pipe2(shared_->fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        shared_->fds[0] = shared_->fds[1] = -1;
        shared_->done = true;
        shared_->result.problem = "no descriptor for a lookup";
        return;
    }
    try {
        std::thread([shared = shared_, resolve, host] {
            OnlineWorker::Resolved found;
            // An exception leaving the thread's function would end the whole program.
            try {
                found = resolve(host);
            } catch (const std::exception& e) {
                found.problem = e.what();
            }
            std::lock_guard lock(shared->mutex);
            shared->result = std::move(found);
            shared->done = true;
            [[maybe_unused]] const ssize_t n = ::write(shared->fds[1], "x", 1);
        }).detach();
    } catch (const std::system_error&) { // no thread to be had
        shared_->done = true;
        shared_->result.problem = "no thread for a lookup";
    }
}

HostLookup::Outcome HostLookup::wait(int ms, int wakeFd) {
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->done) return Outcome::Done;
    }
    // With wakeFd at -1 only the first entry is polled; the second keeps its revents of 0.
    pollfd fds[2] = {{shared_->fds[0], POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int n = ::poll(fds, wakeFd >= 0 ? 2 : 1, std::max(0, ms));
    // A wake wins over an answer that arrives during the same poll.
    if (n > 0 && (fds[1].revents & POLLIN)) return Outcome::Stopped;
    std::lock_guard lock(shared_->mutex);
    return shared_->done ? Outcome::Done : Outcome::TimedOut;
}

OnlineWorker::Resolved HostLookup::result() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->result;
}

OnlineWorker::Resolved HostLookup::system(const std::string& host) {
    OnlineWorker::Resolved out;
    addrinfo hints{};
    // Without a socket type getaddrinfo may list an address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found); rc != 0) {
        out.problem = ::gai_strerror(rc);
        return out;
    }
    for (addrinfo* a = found; a; a = a->ai_next) {
        char text[NI_MAXHOST];
        if (::getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0 &&
            std::find(out.addresses.begin(), out.addresses.end(), text) == out.addresses.end())
            out.addresses.emplace_back(text);
    }
    ::freeaddrinfo(found);
    if (out.addresses.empty()) out.problem = "no address";
    return out;
}

} // namespace tw
