// The online worker against a hostile or dead server of the test's own (a raw socket on the loopback): every
// answer is size-limited and never inflated, every phase has a deadline, closing cuts even a connect short,
// and a job that fails is reported.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "platform/services/OnlineWorker.h"

using namespace tw;

namespace {

// Accepts connections on 127.0.0.1 and answers each request with `respond` (which writes to the socket).
class RawServer {
public:
    explicit RawServer(std::function<void(int fd)> respond, int backlog = 16) : respond_(std::move(respond)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, backlog) != 0)
            throw std::runtime_error("cannot listen");
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        if (respond_) thread_ = std::thread([this] { serve(); });
    }
    ~RawServer() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        if (thread_.joinable()) thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string lastRequest() const {
        std::lock_guard lock(mutex_);
        return lastRequest_;
    }
    int port() const { return port_; }

private:
    void serve() {
        while (!stop_) {
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) return;
            std::string request;
            char buf[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, static_cast<std::size_t>(n));
            }
            {
                std::lock_guard lock(mutex_);
                lastRequest_ = request;
            }
            respond_(c);
            ::close(c);
        }
    }
    std::function<void(int)> respond_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::string lastRequest_;
    std::thread thread_;
};

bool sendAll(int fd, const std::string& s) {
    for (std::size_t at = 0; at < s.size();) {
        const ssize_t n = ::send(fd, s.data() + at, s.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

OnlineResponse getOnce(OnlineWorker& worker, const std::string& path = "/v1/health") {
    std::promise<OnlineResponse> answer;
    worker.run([&](OnlineWorker::Session& s) { answer.set_value(s.get(path)); });
    return answer.get_future().get();
}

OnlineWorker::Timeouts quick() {
    OnlineWorker::Timeouts t;
    t.connectMs = 2000;
    t.readMs = 2000;
    t.totalMs = 3000;
    return t;
}

struct Hostile {
    const char* name;
    std::function<void(int fd)> respond;
    const char* says; // part of the error
};
void PrintTo(const Hostile& c, std::ostream* os) { *os << c.name; }

const std::string kBig(1 << 20, 'x');

const Hostile kHostile[] = {
    {"CompressedUnasked",
     [](int fd) {
         sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 20\r\n\r\n" + std::string(20, 'z'));
     },
     "compressed answer (gzip) that was not asked for"},
    {"DeclaredTooLarge", [](int fd) { sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10000000000\r\n\r\n{"); },
     "more than 65536 bytes"},
    {"LargerThanDeclaredLimit",
     [](int fd) {
         sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBig.size()) + "\r\n\r\n" + kBig);
     },
     "more than 65536 bytes"},
    {"EndlessChunks",
     [](int fd) {
         if (!sendAll(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")) return;
         const std::string chunk = "1000\r\n" + std::string(0x1000, 'c') + "\r\n";
         for (int i = 0; i < 100000 && sendAll(fd, chunk); ++i) {}
     },
     "more than 65536 bytes"},
    {"DripsForEver", // a byte of the status line now and then: each read is in time, the whole is not
     [](int fd) {
         for (int i = 0; i < 200 && sendAll(fd, "H"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
     },
     "no answer within 4000 ms"},
};

class OnlineWorkerHostile : public ::testing::TestWithParam<Hostile> {};

TEST_P(OnlineWorkerHostile, AnswersFailWithTheReasonAndAreNotKept) {
    RawServer server(GetParam().respond);
    OnlineWorker worker(server.url(), quick());
    const OnlineResponse r = getOnce(worker);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.body.is_null());
    EXPECT_NE(r.error.find(GetParam().says), std::string::npos) << r.error;
}

INSTANTIATE_TEST_SUITE_P(Servers, OnlineWorkerHostile, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OnlineWorker, AnAnswerWithinTheLimitIsReadAndNoCompressionIsAskedFor) {
    RawServer server([&](int fd) {
        sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 12\r\n\r\n{\"best\": 42}");
    });
    OnlineWorker worker(server.url(), quick());
    const OnlineResponse r = getOnce(worker);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body.value("best", 0), 42);
    const std::string asked = server.lastRequest();
    EXPECT_NE(asked.find("Accept-Encoding: identity\r\n"), std::string::npos) << asked;
    EXPECT_EQ(asked.find("gzip"), std::string::npos) << asked;
}

TEST(OnlineWorker, TheLimitIsASetting) {
    RawServer server([](int fd) {
        const std::string body = "{\"name\": \"" + std::string(3000, 'n') + "\"}";
        sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    });
    OnlineWorker::Timeouts small = quick();
    small.maxAnswerBytes = 2048;
    OnlineWorker worker(server.url(), small);
    EXPECT_NE(getOnce(worker).error.find("more than 2048 bytes"), std::string::npos);
}

TEST(OnlineWorker, AnAddressOutOfShapeNeverReachesTheLibrary) {
    // Once a crash at launch: the library's own reader of addresses recursed through a 20,000-letter host.
    OnlineWorker worker("http://" + std::string(20000, 'a') + ":80", quick());
    const OnlineResponse r = getOnce(worker);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.error.find("the server address is longer than"), std::string::npos) << r.error;
}

TEST(OnlineWorker, ClosingCutsAConnectThatGetsNoAnswerShort) {
    // A listener whose queue is full drops further handshakes: a connect to it waits for the timeout.
    RawServer server(nullptr, 0);
    const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(server.port()));
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    OnlineWorker::Timeouts slow = quick();
    slow.connectMs = 60000;
    slow.totalMs = 120000;
    auto worker = std::make_unique<OnlineWorker>(server.url(), slow);
    std::atomic<bool> started{false};
    std::string error;
    worker->run([&](OnlineWorker::Session& s) {
        started = true;
        error = s.get("/v1/health").error;
    });
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto t0 = std::chrono::steady_clock::now();
    worker.reset();
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ::close(filler);
    EXPECT_LT(waited, 30.0) << "the close waited out the connect timeout";
    EXPECT_EQ(error, "stopped");
}

TEST(OnlineWorker, AJobThatFailsIsReportedNotSwallowed) {
    OnlineWorker worker("http://127.0.0.1:9", quick());
    std::promise<std::string> reported;
    worker.run([](OnlineWorker::Session&) { throw std::bad_alloc(); },
               [&](const std::string& what) { reported.set_value(what); });
    EXPECT_EQ(reported.get_future().get(), std::bad_alloc().what());
    EXPECT_EQ(getOnce(worker).status, 0) << "the worker goes on after a failed job";
}

TEST(OnlineWorker, TheServersTextsAreEscapedForTheLog) {
    OnlineResponse r{400, {{"error", "bad\r\nstore: forged \x1b[31mred"}}, {}};
    EXPECT_EQ(r.problem(), "bad\\r\\nstore: forged \\x1B[31mred");
}

} // namespace
