#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace httplib {
class Client;
}

namespace tw {

// One answer of the game-services server. status 0: no answer (no connection, a timeout).
struct OnlineResponse {
    int status = 0;
    nlohmann::json body; // null when the body was not JSON
    std::string error;   // what went wrong, for the log (never holds the token)
    bool ok() const { return status >= 200 && status < 300; }
    // The server's "error" text, else the transport's, else the status.
    std::string problem() const;
};

// Talks to the server on a thread of its own: jobs run one after another, off the main loop, each
// request with a connection and a read timeout, so a dead server costs a failed answer and never a
// hang. A job's answer is handed back through whatever the job does with it (the provider posts it to
// the main loop).
class OnlineWorker {
public:
    struct Timeouts {
        int connectMs = 2000;
        int readMs = 5000;
    };
    // `url` is "http://HOST:PORT" or "https://HOST:PORT".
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

    void run(std::function<void(Session&)> job);
    // Jobs queued or running.
    std::size_t busy() const;

private:
    void loop();
    OnlineResponse send(const std::string& method, const std::string& path, const std::string& body,
                        const std::string& token, int readMs);

    Timeouts timeouts_;
    std::unique_ptr<httplib::Client> client_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void(Session&)>> jobs_;
    bool running_ = false;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace tw
