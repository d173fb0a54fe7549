// The answer's reading that both builds' workers share (desktop/OnlineWorker.cpp, web/BrowserOnlineWorker.cpp).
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

} // namespace tw
