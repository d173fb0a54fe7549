#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Coroutine.h"

namespace tw {

class HostLookup;
class HttpClient;

// One answer of the game-services server. status 0: no answer (no connection, a timeout).
struct OnlineResponse {
    int status = 0;
    nlohmann::json body; // null when the body was not JSON
    std::string error;   // what went wrong, for the log (never holds the token)
    bool ok() const { return status >= 200 && status < 300; }
    // The server's "error" text, else the transport's, else the status.
    std::string problem() const;
};

class OnlineWorker;

// A job of the online client: a coroutine that awaits its requests (`co_await session.get(...)`). The worker
// starts it and keeps it until it ends; what it let out is reported through the job's `failed`.
class OnlineJob {
public:
    struct promise_type {
        std::exception_ptr fault;
        OnlineJob get_return_object() { return OnlineJob(coro::coroutine_handle<promise_type>::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { fault = std::current_exception(); }
    };
    OnlineJob() = default;
    OnlineJob(OnlineJob&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    OnlineJob& operator=(OnlineJob&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~OnlineJob() {
        if (handle_) handle_.destroy();
    }
    // Runs it up to its next request that has to wait (on the desktop: to its end).
    void resume() {
        if (handle_ && !handle_.done()) handle_.resume();
    }
    bool done() const { return !handle_ || handle_.done(); }
    // What the finished job let out ("" when nothing).
    std::string fault() const;

private:
    explicit OnlineJob(coro::coroutine_handle<promise_type> h) : handle_(h) {}
    coro::coroutine_handle<promise_type> handle_;
};

// The online client's transport: each build has its own (desktop/OnlineWorker.cpp: a thread of its own with
// blocking sockets, jobs one after another; web/BrowserOnlineWorker.cpp: the page's fetch, each request
// awaited without blocking the page). Every request has a bound on each phase (connect, each read and write,
// the whole request) and on the answer's size; no compression is asked for and a compressed answer is refused;
// so a dead or hostile server costs a failed answer and never a hang or the game's memory. A job's answer is
// handed back through whatever the job does with it (the provider posts it to the main loop); a job that
// throws is reported through its `failed`.
class OnlineWorker {
public:
    struct Timeouts {
        int connectMs = 2000;
        int readMs = 5000;   // each read and write; a request may ask for longer reads
        int totalMs = 10000; // the whole request, connect included (at least connectMs + its read time)
        std::size_t maxAnswerBytes = 64 * 1024;
    };
    // `url` is "http://HOST:PORT" or "https://HOST:PORT", checked by ServiceUrl first: with any other, every
    // request fails with the reason.
    OnlineWorker(const std::string& url, Timeouts timeouts);
    // Drops queued jobs, cuts the one running short and joins the thread.
    ~OnlineWorker();

    // One request, awaited by a job: `co_await session.get(...)` gives its OnlineResponse.
    struct Request {
        OnlineWorker& worker;
        std::string method, path, body, token;
        int readMs = 0;
        OnlineResponse response;
        coro::coroutine_handle<> waiting; // the job, while the answer is on its way

        bool await_ready();
        // False when the answer is there already (the request could not even start).
        bool await_suspend(coro::coroutine_handle<> job);
        OnlineResponse await_resume() { return std::move(response); }
        // The page's transport: the answer is in; the job goes on.
        void answered(OnlineResponse r);
    };

    // A request from inside a job. `token` is sent as "Authorization: Bearer TOKEN" when not empty.
    class Session {
    public:
        Request get(const std::string& path, const std::string& token = {});
        Request post(const std::string& path, const nlohmann::json& body, const std::string& token = {},
                     int readMs = 0);

    private:
        friend class OnlineWorker;
        explicit Session(OnlineWorker& worker) : worker_(worker) {}
        OnlineWorker& worker_;
    };

    // `job` is called once and its coroutine run to its end; `failed` (on the worker's thread) gets what() of an
    // exception the job let out.
    void run(std::function<OnlineJob(Session&)> job, std::function<void(const std::string& what)> failed = nullptr);
    // Jobs queued or running.
    std::size_t busy() const;
    // A POST body of at least this many bytes goes gzipped (Content-Encoding: gzip), on either transport: a
    // run's replay is text that shrinks twenty-fold. The server inflates any posted body.
    static constexpr std::size_t kGzipFrom = 1024;
    // False where the answers come on the main loop itself (the page): the main loop must never wait for one.
    static const bool kMayBeWaitedFor;

    // A host's addresses as numeric texts ("127.0.0.1", "::1"), or why there are none.
    struct Resolved {
        std::vector<std::string> addresses;
        std::string problem;
    };
    using Resolver = std::function<Resolved(const std::string& host)>;
    // How the server's name is looked up (the system's resolver unless set; tests give one of their own). Set
    // before the first job. The lookup is part of the connect, within its time, and closing cuts it short.
    void setResolver(Resolver resolve);

private:
    struct Job {
        std::function<OnlineJob(Session&)> run; // kept while its coroutine runs: the coroutine's captures live here
        std::function<void(const std::string&)> failed;
        OnlineJob task;
    };
    // Makes the job's coroutine and runs it to its first wait (on the desktop: to its end); what that threw.
    static std::string start(Job& job, Session& session);
    // Reports through its `failed` what a finished job let out (or `fault`, what starting it threw).
    static void report(Job& job, std::string fault = {});
    void loop();
    // Cuts a request short once its deadline has passed.
    void watch();
    OnlineResponse send(const std::string& method, const std::string& path, const std::string& body,
                        const std::string& token, int readMs);
    // A connection to the server can be made within `ms`, its name looked up included (cut short by the
    // destructor); else why not.
    bool reachable(int ms, std::string& why);
    enum class Connect { Made, Failed, Stopped };
    Connect connectTo(const std::string& address, std::chrono::steady_clock::time_point until, std::string& why);

    Timeouts timeouts_;
    std::string host_; // without an IPv6 address's brackets
    int port_ = 0;
    std::string badUrl_; // why the address was refused, when it was
    // shared_ptr: the page's build has neither type.
    std::shared_ptr<HttpClient> client_;
    Resolver resolve_;
    std::shared_ptr<HostLookup> lookup_; // a lookup given up on by a request, waited for by the next
    int wakeFds_[2] = {-1, -1};          // written once by the destructor: a connect under way ends
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable watchWake_;
    std::deque<Job> jobs_;
    std::vector<std::unique_ptr<Job>> started_; // the page's job under way
    std::string base_;                          // the page's: "http://HOST:PORT"
    Session session_{*this};                    // the jobs' (a job keeps a reference to it)
    bool running_ = false;
    bool stop_ = false;
    std::optional<std::chrono::steady_clock::time_point> deadline_; // of the request under way
    bool expired_ = false;
    std::thread thread_;
    std::thread watchdog_;
};

} // namespace tw
