/*
 * Decides from a request's Origin header whether a browser page may use the server, and writes the
 * response headers that tell the browser so. The constructor puts every configured origin through
 * normalise and keeps the results, so that later checks are plain string comparisons. A request
 * goes through screen first; when that returns false, the route answers and allow then adds the
 * headers an allowed origin needs.
 */
#include "server/http/Cors.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace tw::server::http {

namespace {

constexpr const char* kMethods = "GET, POST";
// What the game's page sends besides the safelisted headers.
constexpr const char* kHeaders = "Authorization, Content-Type, Content-Encoding";
// Seconds a browser may reuse a preflight's answer: ten minutes.
constexpr const char* kMaxAge = "600";

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool hostChar(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; }

} // namespace

std::string CorsPolicy::normalise(std::string_view origin, std::string& problem) {
    const std::string o = lower(origin);
    const std::size_t sep = o.find("://");
    const std::string scheme = sep == std::string::npos ? std::string() : o.substr(0, sep);
    if (scheme != "http" && scheme != "https") {
        problem = "does not start with http:// or https://";
        return {};
    }
    std::string_view rest = std::string_view(o).substr(sep + 3);
    std::size_t hostEnd = 0;
    if (!rest.empty() && rest.front() == '[') {
        hostEnd = rest.find(']');
        // For "[]" the closing bracket is found at index 1, so under 2 means an empty address.
        if (hostEnd == std::string_view::npos || hostEnd < 2 ||
            !std::all_of(rest.begin() + 1, rest.begin() + static_cast<std::ptrdiff_t>(hostEnd),
                         [](unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; })) {
            problem = "has a broken [IPv6] host";
            return {};
        }
        ++hostEnd;
    } else {
        while (hostEnd < rest.size() && hostChar(static_cast<unsigned char>(rest[hostEnd]))) ++hostEnd;
        if (hostEnd == 0 || rest.front() == '.' || rest.front() == '-') {
            problem = "has no host";
            return {};
        }
    }
    std::string_view port = rest.substr(hostEnd);
    if (!port.empty()) {
        port.remove_prefix(1);
        // Five digits at most keep std::stoi below within an int, and it runs only when `digits`
        // holds.
        const bool digits = !port.empty() && port.size() <= 5 &&
                            std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); });
        if (rest[hostEnd] != ':' || !digits || std::stoi(std::string(port)) < 1 ||
            std::stoi(std::string(port)) > 65535) {
            problem = "has something other than :PORT after the host (an origin has no path, not even '/')";
            return {};
        }
    }
    return o;
}

CorsPolicy::CorsPolicy(const std::vector<std::string>& origins) {
    for (const auto& o : origins) {
        std::string problem;
        std::string n = normalise(o, problem);
        if (n.empty()) throw std::invalid_argument("origin '" + o + "' " + problem);
        origins_.push_back(std::move(n));
    }
}

bool CorsPolicy::allowed(std::string_view origin) const {
    return std::find(origins_.begin(), origins_.end(), origin) != origins_.end();
}

bool CorsPolicy::screen(const Request& req, Response& res) const {
    const std::string_view origin = req.header("origin");
    if (origin.empty()) return false;
    if (!allowed(origin)) {
        const std::string shown(origin.substr(0, 100));
        res.error(403, "origin '" + shown + "' may not call this server (its allowed origins are a setting)");
        // Keeps a shared cache from serving this refusal to a page of another origin.
        res.headers.emplace_back("Vary", "Origin");
        return true;
    }
    // An OPTIONS request that names no method to ask about is not a preflight and goes on to the
    // routes.
    if (req.method != "OPTIONS" || req.header("access-control-request-method").empty()) return false;
    res.status = 204;
    res.body.clear();
    res.headers.emplace_back("Access-Control-Allow-Methods", kMethods);
    res.headers.emplace_back("Access-Control-Allow-Headers", kHeaders);
    res.headers.emplace_back("Access-Control-Max-Age", kMaxAge);
    // The preflight gets its origin headers here; calling allow again after screen returned true
    // would add them twice.
    allow(req, res);
    return true;
}

void CorsPolicy::allow(const Request& req, Response& res) const {
    const std::string_view origin = req.header("origin");
    if (origin.empty() || !allowed(origin)) return;
    res.headers.emplace_back("Access-Control-Allow-Origin", std::string(origin));
    res.headers.emplace_back("Vary", "Origin");
}

} // namespace tw::server::http
