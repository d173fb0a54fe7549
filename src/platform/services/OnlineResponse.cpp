// What both builds' workers share (desktop/OnlineWorker.cpp, web/BrowserOnlineWorker.cpp): the answer's
// reading, the requests' bodies, the jobs' faults.
#include "platform/services/OnlineAnswers.h"
#include "platform/services/OnlineWorker.h"

namespace tw {

// The server's "error" text (escaped and cut: it goes to the log and the screen), else the transport's, else
// the status.
std::string OnlineResponse::problem() const {
    if (body.is_object() && body.contains("error") && body["error"].is_string())
        return online::printable(body["error"].get_ref<const std::string&>(), online::kMaxProblemCodePoints);
    if (!error.empty()) return error;
    return "HTTP " + std::to_string(status);
}

std::string OnlineJob::fault() const {
    if (!handle_ || !handle_.promise().fault) return {};
    try {
        std::rethrow_exception(handle_.promise().fault);
    } catch (const std::exception& e) {
        return e.what()[0] ? e.what() : "an error";
    } catch (...) {
        return "an unknown error";
    }
}

OnlineWorker::Request OnlineWorker::Session::get(const std::string& path, const std::string& token) {
    return {worker_, "GET", path, {}, token, 0, {}, {}};
}

OnlineWorker::Request OnlineWorker::Session::post(const std::string& path, const nlohmann::json& body,
                                                  const std::string& token, int readMs) {
    return {worker_, "POST", path, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
            token,   readMs, {},   {}};
}

std::string OnlineWorker::start(Job& job, Session& session) {
    try {
        job.task = job.run(session);
        job.task.resume();
        return {};
    } catch (const std::exception& e) {
        return e.what()[0] ? e.what() : "an error";
    } catch (...) {
        return "an unknown error";
    }
}

void OnlineWorker::report(Job& job, std::string fault) {
    if (fault.empty()) fault = job.task.fault();
    if (fault.empty() || !job.failed) return;
    try {
        job.failed(fault);
    } catch (...) {}
}

} // namespace tw
