#include "platform/services/OnlineWorker.h"

#include <httplib.h>

namespace tw {

OnlineWorker::OnlineWorker(const std::string& url, Timeouts timeouts)
    : timeouts_(timeouts), client_(std::make_unique<httplib::Client>(url)) {
    client_->set_connection_timeout(std::chrono::milliseconds(timeouts_.connectMs));
    client_->set_read_timeout(std::chrono::milliseconds(timeouts_.readMs));
    client_->set_write_timeout(std::chrono::milliseconds(timeouts_.readMs));
    client_->set_keep_alive(true);
    client_->set_tcp_nodelay(true);
    thread_ = std::thread([this] { loop(); });
}

OnlineWorker::~OnlineWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    client_->stop(); // a request under way ends now
    thread_.join();
}

void OnlineWorker::run(std::function<void(Session&)> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

std::size_t OnlineWorker::busy() const {
    std::lock_guard lock(mutex_);
    return jobs_.size() + (running_ ? 1 : 0);
}

void OnlineWorker::loop() {
    Session session(*this);
    for (;;) {
        std::function<void(Session&)> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (stop_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            running_ = true;
        }
        try {
            job(session);
        } catch (const std::exception&) {
            // A job reads only what it checked; nothing here may take the game down.
        }
        std::lock_guard lock(mutex_);
        running_ = false;
    }
}

OnlineResponse OnlineWorker::send(const std::string& method, const std::string& path, const std::string& body,
                                  const std::string& token, int readMs) {
    {
        std::lock_guard lock(mutex_);
        if (stop_) return {0, nullptr, "stopped"};
    }
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    client_->set_read_timeout(std::chrono::milliseconds(readMs > 0 ? readMs : timeouts_.readMs));
    httplib::Result r = method == "GET" ? client_->Get(path.c_str(), headers)
                                        : client_->Post(path.c_str(), headers, body, "application/json");
    if (!r) return {0, nullptr, "no answer (" + httplib::to_string(r.error()) + ")"};
    return {r->status, nlohmann::json::parse(r->body, nullptr, false), {}};
}

OnlineResponse OnlineWorker::Session::get(const std::string& path, const std::string& token) {
    return worker_.send("GET", path, {}, token, 0);
}

OnlineResponse OnlineWorker::Session::post(const std::string& path, const nlohmann::json& body,
                                           const std::string& token, int readMs) {
    return worker_.send("POST", path, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), token,
                        readMs);
}

} // namespace tw
