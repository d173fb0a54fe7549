#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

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

// Talks to the server on a thread of its own: jobs run one after another, off the main loop. Every request
// has a bound on each phase (connect, each read and write, the whole request) and on the answer's size; no
// compression is asked for and a compressed answer is refused; so a dead or hostile server costs a failed
// answer and never a hang or the game's memory. A job's answer is handed back through whatever the job does
// with it (the provider posts it to the main loop); a job that throws is reported through its `failed`.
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

    // A request from inside a job. `token` is sent as "Authorization: Bearer TOKEN" when not empty.
    class Session {
    public:
        OnlineResponse get(const std::string& path, const std::string& token = {});
        OnlineResponse post(const std::string& path, const nlohmann::json& body, const std::string& token = {},
                            int readMs = 0);

    private:
        friend class OnlineWorker;
        explicit Session(OnlineWorker& worker) : worker_(worker) {}
        OnlineWorker& worker_;
    };

    // `failed` (on the worker's thread) gets what() of an exception the job let out.
    void run(std::function<void(Session&)> job, std::function<void(const std::string& what)> failed = nullptr);
    // Jobs queued or running.
    std::size_t busy() const;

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
        std::function<void(Session&)> run;
        std::function<void(const std::string&)> failed;
    };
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
    bool running_ = false;
    bool stop_ = false;
    std::optional<std::chrono::steady_clock::time_point> deadline_; // of the request under way
    bool expired_ = false;
    std::thread thread_;
    std::thread watchdog_;
};

} // namespace tw
