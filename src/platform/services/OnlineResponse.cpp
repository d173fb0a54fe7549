// The answer's reading that both builds' workers share (desktop/OnlineWorker.cpp, web/BrowserOnlineWorker.cpp).
#include "platform/services/OnlineWorker.h"

namespace tw {

std::string OnlineResponse::problem() const {
    if (body.is_object() && body.contains("error") && body["error"].is_string())
        return body["error"].get<std::string>();
    if (!error.empty()) return error;
    return "HTTP " + std::to_string(status);
}

} // namespace tw
