// The online provider's worker in the browser build: the page has no threads and no sockets of its own,
// so a scene set up for the game-services server gets "no connection" for every request and the game
// goes on as it does offline. (The desktop's worker, desktop/OnlineWorker.cpp, talks HTTP on a thread.)
#include "platform/services/OnlineWorker.h"

namespace httplib {
class Client {};
} // namespace httplib

namespace tw {

OnlineWorker::OnlineWorker(const std::string&, Timeouts timeouts) : timeouts_(timeouts) {}

OnlineWorker::~OnlineWorker() { stop_ = true; }

// Each job runs at once: its requests answer at once too.
void OnlineWorker::run(std::function<void(Session&)> job, std::function<void(const std::string&)> failed) {
    Session session(*this);
    try {
        job(session);
    } catch (const std::exception& e) {
        if (failed) failed(e.what());
    }
}

std::size_t OnlineWorker::busy() const { return 0; }

void OnlineWorker::loop() { running_ = false; }

OnlineResponse OnlineWorker::send(const std::string&, const std::string&, const std::string&, const std::string&, int) {
    OnlineResponse r;
    r.error = "no connection (the page has no online services)";
    return r;
}

OnlineResponse OnlineWorker::Session::get(const std::string& path, const std::string& token) {
    return worker_.send("GET", path, {}, token, 0);
}

OnlineResponse OnlineWorker::Session::post(const std::string& path, const nlohmann::json& body,
                                           const std::string& token, int readMs) {
    return worker_.send("POST", path, body.dump(), token, readMs);
}

} // namespace tw
