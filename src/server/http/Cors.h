#pragma once
// Which pages may call the server from a browser. The origins are a setting (none by default: a browser
// page gets no answer it may read); an allowed one gets its own Access-Control-Allow-Origin on every
// answer (never "*", and never credentials: the player's token travels in the Authorization header, not a
// cookie) and its preflight answered; a request from any other origin is refused with a JSON error.
// Requests without an Origin (the desktop game, tools) are not touched.
#include <string>
#include <string_view>
#include <vector>

#include "server/http/HttpMessage.h"

namespace tw::server::http {

class CorsPolicy {
public:
    CorsPolicy() = default;
    // Each origin "http://HOST[:PORT]" or "https://HOST[:PORT]"; throws std::invalid_argument naming the
    // one that is not.
    explicit CorsPolicy(const std::vector<std::string>& origins);

    // Before routing: true when `res` is the whole answer (a preflight, or a refused origin).
    bool screen(const Request& req, Response& res) const;
    // After the route answered: the headers an allowed origin needs to read it.
    void allow(const Request& req, Response& res) const;

    // The origin in the form a browser sends it (scheme and host in lowercase), or empty with `problem`.
    static std::string normalise(std::string_view origin, std::string& problem);

private:
    bool allowed(std::string_view origin) const;
    std::vector<std::string> origins_;
};

} // namespace tw::server::http
