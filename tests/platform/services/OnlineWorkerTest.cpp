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

#include "../../support/RawServer.h"
#include "platform/services/OnlineWorker.h"

using namespace tw;

namespace {

using test::RawServer;
using test::sendAll;

// Runs one request on the worker and blocks until its answer is there. The job refers to the local
// promise and path, which works because this function does not return before the answer is set.
OnlineResponse getOnce(OnlineWorker& worker, const std::string& path = "/v1/health") {
    std::promise<OnlineResponse> answer;
    worker.run([&](OnlineWorker::Session& s) -> OnlineJob { answer.set_value(co_await s.get(path)); });
    return answer.get_future().get();
}

// Limits short enough for a test that runs into one of them, yet long enough for a server on the
// same machine.
OnlineWorker::Timeouts quick() {
    OnlineWorker::Timeouts t;
    t.connectMs = 2000;
    t.readMs = 2000;
    t.totalMs = 3000;
    return t;
}

// One kind of bad answer: the name becomes part of the test's name, the function plays the server
// on an accepted socket, and the text must occur in the error.
struct Hostile {
    const char* name;
    RawServer::Respond respond;
    const char* says; // part of the error
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Hostile. Failures then show the name and not the bytes of the struct.
void PrintTo(const Hostile& c, std::ostream* os) { *os << c.name; }

// 1,048,576 bytes, sixteen times the limit of 65536.
const std::string kBig(1 << 20, 'x');

const Hostile kHostile[] = {
    {"CompressedUnasked",
     [](int fd, const std::string&) {
         // The body is twenty plain letters and no gzip data, so the expected error can come only
         // from the header and not from a failed attempt to unpack.
         sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 20\r\n\r\n" + std::string(20, 'z'));
     },
     "compressed answer (gzip) that was not asked for"},
    {"DeclaredTooLarge",
     [](int fd, const std::string&) { sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10000000000\r\n\r\n{"); },
     "more than 65536 bytes"},
    {"LargerThanDeclaredLimit",
     [](int fd, const std::string&) {
         sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBig.size()) + "\r\n\r\n" + kBig);
     },
     "more than 65536 bytes"},
    {"EndlessChunks",
     [](int fd, const std::string&) {
         if (!sendAll(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")) return;
         // Chunk sizes are written in hexadecimal: 1000 stands for 4096 bytes. Sixteen chunks make
         // exactly 65536 bytes, and the next one goes over the limit.
         const std::string chunk = "1000\r\n" + std::string(0x1000, 'c') + "\r\n";
         // Ends as soon as a send fails, which is how the server notices that the worker has hung
         // up. The count only keeps the loop finite.
         for (int i = 0; i < 100000 && sendAll(fd, chunk); ++i) {}
     },
     "more than 65536 bytes"},
    {"HeaderLinesWithoutEnd", // the library counts none of them
     [](int fd, const std::string&) {
         if (!sendAll(fd, "HTTP/1.1 200 OK\r\n")) return;
         for (int i = 0; i < 100000 && sendAll(fd, "X-Flood-" + std::to_string(i) + ": h\r\n"); ++i) {}
     },
     "more than 100 header lines"},
    {"AHeaderLineWithoutEnd", // the library reads a line whole before it checks its length
     [](int fd, const std::string&) {
         if (!sendAll(fd, "HTTP/1.1 200 OK\r\nX-Flood: ")) return;
         // No line break is ever sent, so a count of header lines would stay at zero here. Only a
         // limit on the bytes of the head can end this.
         for (int i = 0; i < 100000 && sendAll(fd, std::string(0x1000, 'h')); ++i) {}
     },
     "head is longer than 65536 bytes"},
    {"HeaderLinesWithoutEndAfterAnInterimAnswer",
     [](int fd, const std::string&) {
         // An interim answer has a head of its own, and the real one follows it. The limit on
         // lines must still hold for the second head.
         if (!sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n")) return;
         for (int i = 0; i < 100000 && sendAll(fd, "X-Flood-" + std::to_string(i) + ": h\r\n"); ++i) {}
     },
     "more than 100 header lines"},
    {"AChunkSizeLineWithoutEnd",
     [](int fd, const std::string&) {
         // The chunk's size line goes on as an extension without end, so not one byte of the body
         // arrives. The limit therefore has to count the bytes received and not only those of the
         // body.
         if (!sendAll(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;ext=")) return;
         for (int i = 0; i < 100000 && sendAll(fd, std::string(0x1000, 'e')); ++i) {}
     },
     "more than 65536 bytes"},
    {"DripsForEver", // a byte of the status line now and then: each read is in time, the whole is not
     [](int fd, const std::string&) {
         // 200 bytes with 50 ms between them take about 10 seconds. Each pause is far below the
         // read timeout of 2000 ms, so only a deadline for the whole answer can stop it.
         for (int i = 0; i < 200 && sendAll(fd, "H"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
     },
     "no answer within 4000 ms"},
};

class OnlineWorkerHostile : public ::testing::TestWithParam<Hostile> {};

TEST_P(OnlineWorkerHostile, AnswersFailWithTheReasonAndAreNotKept) {
    // The server is declared before the worker, so the worker is closed first, while its server
    // still exists.
    RawServer server(GetParam().respond);
    OnlineWorker worker(server.url(), quick());
    const OnlineResponse r = getOnce(worker);
    // Status 0 means that no answer was accepted. The body is null as well, so a part that had
    // already been read cannot be mistaken for one.
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.body.is_null());
    EXPECT_NE(r.error.find(GetParam().says), std::string::npos) << r.error;
}

// The names become parts of test names, so they must be unique and consist of letters and digits.
INSTANTIATE_TEST_SUITE_P(Servers, OnlineWorkerHostile, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OnlineWorker, AnAnswerWithinTheLimitIsReadAndNoCompressionIsAskedFor) {
    RawServer server([&](int fd, const std::string&) {
        sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 12\r\n\r\n{\"best\": 42}");
    });
    OnlineWorker worker(server.url(), quick());
    const OnlineResponse r = getOnce(worker);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body.value("best", 0), 42);
    const std::string asked = server.lastRequest();
    // The header is sent explicitly, because a request without it leaves the server free to choose
    // an encoding.
    EXPECT_NE(asked.find("Accept-Encoding: identity\r\n"), std::string::npos) << asked;
    EXPECT_EQ(asked.find("gzip"), std::string::npos) << asked;
}

TEST(OnlineWorker, TheLimitIsASetting) {
    RawServer server([](int fd, const std::string&) {
        // The body has 3012 bytes: 3000 letters and 12 around them. That is over the 2048 set
        // below but far under 65536, so only the setting can refuse it.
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
    // Building the worker with such an address raises nothing. The problem comes back as the error
    // of the request.
    const OnlineResponse r = getOnce(worker);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.error.find("the server address is longer than"), std::string::npos) << r.error;
}

TEST(OnlineWorker, ClosingCutsAConnectThatGetsNoAnswerShort) {
    // A listener whose queue is full drops further handshakes: a connect to it waits for the timeout.
    RawServer server(nullptr, 0);
    // This connection takes the place in the server's queue, so that the worker's own connect is
    // left without an answer.
    const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(server.port()));
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    OnlineWorker::Timeouts slow = quick();
    // Much longer than the 30 seconds allowed below, so a close that waits for the timeout cannot
    // pass.
    slow.connectMs = 60000;
    slow.totalMs = 120000;
    auto worker = std::make_unique<OnlineWorker>(server.url(), slow);
    std::atomic<bool> started{false};
    std::string error;
    worker->run([&](OnlineWorker::Session& s) -> OnlineJob {
        started = true;
        error = (co_await s.get("/v1/health")).error;
    });
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The flag is set just before the request, so this pause gives the worker time to get into the
    // connect itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto t0 = std::chrono::steady_clock::now();
    worker.reset();
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ::close(filler);
    EXPECT_LT(waited, 30.0) << "the close waited out the connect timeout";
    // The waiting job is resumed with an error and not just dropped. The read needs no lock,
    // because the worker was destroyed before it.
    EXPECT_EQ(error, "stopped");
}

TEST(OnlineWorker, ClosingCutsALookupThatNeverAnswersShort) {
    // The system's resolver cannot be cut short: a lookup that never answers must not hold the close. The
    // lookup outlives the worker on its own thread and is let go at the end of the test.
    auto release = std::make_shared<std::promise<void>>();
    // The lookup's thread may outlive the worker, so the resolver holds its own copies of the
    // shared future and the pointer and no references to locals.
    std::shared_future<void> released = release->get_future().share();
    auto asked = std::make_shared<std::promise<void>>();
    auto worker = std::make_unique<OnlineWorker>("http://tumbleway.invalid:8080", quick());
    worker->setResolver([released, asked](const std::string&) {
        asked->set_value();
        released.wait();
        return OnlineWorker::Resolved{};
    });
    std::string error;
    worker->run([&](OnlineWorker::Session& s) -> OnlineJob { error = (co_await s.get("/v1/health")).error; });
    // Waits until the lookup has really begun, as closing earlier would not test anything.
    asked->get_future().wait();
    worker.reset();
    // The future is not ready yet, so the lookup was still blocked when the close returned.
    EXPECT_EQ(released.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the close waited for the lookup";
    EXPECT_EQ(error, "stopped");
    release->set_value();
}

TEST(OnlineWorker, TheLookupIsPartOfTheConnectAndOneAtMostIsUnderWay) {
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    auto calls = std::make_shared<std::atomic<int>>(0);
    OnlineWorker::Timeouts t = quick();
    // The lookup has no timeout of its own: it uses up the time for the connect, and so this
    // number appears in the error.
    t.connectMs = 200;
    {
        OnlineWorker worker("http://tumbleway.invalid:8080", t);
        worker.setResolver([released, calls](const std::string&) {
            ++*calls;
            released.wait();
            return OnlineWorker::Resolved{};
        });
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(getOnce(worker).error, "no answer (the server's name was not found within 200 ms)");
        // The first lookup is still blocked when the second and third requests come. They wait for
        // that one and time out too, and no further thread is started.
        EXPECT_EQ(calls->load(), 1) << "each request left a lookup of its own behind";
    }
    release->set_value();
}

TEST(OnlineWorker, TheLibraryConnectsToTheAddressFoundAndNeverLooksTheNameUpItself) {
    RawServer server(
        [](int fd, const std::string&) { sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n{\"best\": 42}"); });
    // Names under .invalid are reserved and never resolve, so a status of 200 proves that the
    // address from the resolver was used.
    OnlineWorker worker("http://tumbleway.invalid:" + std::to_string(server.port()), quick());
    worker.setResolver([](const std::string& host) {
        return host == "tumbleway.invalid" ? OnlineWorker::Resolved{{"127.0.0.1"}, {}}
                                           : OnlineWorker::Resolved{{}, "not this name"};
    });
    const OnlineResponse r = getOnce(worker);
    EXPECT_EQ(r.status, 200) << r.error;
    EXPECT_EQ(r.body.value("best", 0), 42);

    OnlineWorker unknown("http://tumbleway.invalid:8080", quick());
    // A lookup that fails has no addresses, only a reason, and the reason is passed on in the
    // request's error.
    unknown.setResolver([](const std::string&) { return OnlineWorker::Resolved{{}, "Name or service not known"}; });
    EXPECT_EQ(getOnce(unknown).error, "no answer (cannot find the server: Name or service not known)");
}

TEST(OnlineWorker, AHundredHeaderLinesAreReadAndOneMoreIsRefused) {
    for (const int lines : {100, 101}) {
        SCOPED_TRACE(std::to_string(lines) + " header lines");
        RawServer server([lines](int fd, const std::string&) {
            std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n";
            // Content-Length is the first header line, so the loop starts at 1 and adds the rest:
            // 99 more for 100, and 100 more for 101. The status line does not count.
            for (int i = 1; i < lines; ++i) head += "X-Line-" + std::to_string(i) + ": x\r\n";
            sendAll(fd, head + "\r\n{\"best\": 42}");
        });
        OnlineWorker worker(server.url(), quick());
        const OnlineResponse r = getOnce(worker);
        if (lines == 100) {
            EXPECT_EQ(r.status, 200) << r.error;
        } else {
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.error, "refused an answer with more than 100 header lines");
        }
    }
}

TEST(OnlineWorker, AJobThatFailsIsReportedNotSwallowed) {
    OnlineWorker worker("http://127.0.0.1:9", quick());
    std::promise<std::string> reported;
    worker.run(
        [](OnlineWorker::Session&) -> OnlineJob {
            // The co_return after the throw is never reached but has to stay, since it makes this
            // lambda a coroutine.
            throw std::bad_alloc();
            co_return;
        },
        [&](const std::string& what) { reported.set_value(what); });
    EXPECT_EQ(reported.get_future().get(), std::bad_alloc().what());
    // The request fails, but it is answered. If the failed job had ended the worker, this call
    // would wait without end.
    EXPECT_EQ(getOnce(worker).status, 0) << "the worker goes on after a failed job";
}

TEST(OnlineWorker, TheServersTextsAreEscapedForTheLog) {
    // The error member is left empty, so problem() takes its text from the "error" field of the
    // body, which the server wrote.
    OnlineResponse r{400, {{"error", "bad\r\nstore: forged \x1b[31mred"}}, {}};
    EXPECT_EQ(r.problem(), "bad\\r\\nstore: forged \\x1B[31mred");
}

} // namespace
