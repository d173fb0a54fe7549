/*
 * Turns a method and target into a registered route, fills the request's captures and query, and
 * runs the route's handler. add() cuts each pattern into segments once, find() compares them with
 * the segments of the request's path, and resolve() builds on find() for both dispatch() and
 * answerAtOnce(). A refusal travels as an ApiError from the decoding helpers or resolve() up to
 * dispatch(), which writes it into the response. Routes are kept in a vector and handed out as
 * pointers and views, so all add() calls belong before the first request.
 */
#include "server/http/Router.h"

#include <cstdio>
#include <stdexcept>

#include "server/Requests.h"

namespace tw::server::http {

namespace {

// The views point into `path`, which must outlive them. Empty segments are kept: "/" gives one
// empty segment and "/a/" gives "a" and "", so a trailing slash makes a different path.
std::vector<std::string_view> split(std::string_view path) {
    std::vector<std::string_view> out;
    std::size_t at = 1; // past the leading '/'
    while (at <= path.size()) {
        const std::size_t slash = path.find('/', at);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        out.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// -1 for anything but a hex digit, which decode() turns into its refusal.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding; `plusIsSpace` in a query. Throws 400 for a broken escape.
std::string decode(std::string_view s, bool plusIsSpace) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%') {
            // Both digits must lie inside the text before either is read. "%2F" gives hi 2 and lo
            // 15, so 2 * 16 + 15 = 47, the '/' character.
            const int hi = i + 2 < s.size() ? hexDigit(s[i + 1]) : -1;
            const int lo = hi >= 0 ? hexDigit(s[i + 2]) : -1;
            if (lo < 0) throw ApiError(400, "path holds a broken %-escape");
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(plusIsSpace && s[i] == '+' ? ' ' : s[i]);
        }
    }
    return out;
}

// Keeps the order and any duplicate keys. "a=1&&b" gives ("a", "1") and ("b", ""): empty pairs are
// skipped, and a key without '=' gets an empty value.
std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view q) {
    std::vector<std::pair<std::string, std::string>> out;
    while (!q.empty()) {
        const std::size_t amp = q.find('&');
        const std::string_view pair = q.substr(0, amp);
        if (!pair.empty()) {
            // Only the first '=' separates, so "k=a=b" has the value "a=b". Splitting comes before
            // decoding, so an escaped '&' or '=' stays part of its key or value.
            const std::size_t eq = pair.find('=');
            out.emplace_back(decode(pair.substr(0, eq), true),
                             eq == std::string_view::npos ? std::string() : decode(pair.substr(eq + 1), true));
        }
        if (amp == std::string_view::npos) break;
        q.remove_prefix(amp + 1);
    }
    return out;
}

std::string_view pathOf(std::string_view target) { return target.substr(0, target.find('?')); }

} // namespace

void Router::add(RouteSpec route) {
    Route r{std::move(route), {}};
    // The segments are copied into strings of their own because the route, and the pattern these
    // views point into, is moved into the vector afterwards.
    for (std::string_view s : split(r.spec.pattern))
        r.segments.emplace_back(s.size() > 1 && s.front() == '{' && s.back() == '}' ? "{}" : std::string(s));
    largest_ = std::max(largest_, r.spec.bodyLimit);
    shortcuts_ = shortcuts_ || static_cast<bool>(r.spec.atOnce);
    routes_.push_back(std::move(r));
}

// The first route added wins when several fit. Literal segments are compared undecoded, and a
// capture refuses an empty segment. A path that fits under another method only sets `pathMatched`,
// and the search goes on.
const Router::Route* Router::find(std::string_view method, const std::vector<std::string_view>& segments,
                                  bool& pathMatched) const {
    pathMatched = false;
    for (const Route& r : routes_) {
        if (r.segments.size() != segments.size()) continue;
        bool same = true;
        for (std::size_t i = 0; same && i < segments.size(); ++i)
            same = r.segments[i] == "{}" ? !segments[i].empty() : r.segments[i] == segments[i];
        if (!same) continue;
        pathMatched = true;
        if (r.spec.method == method) return &r;
    }
    return nullptr;
}

std::size_t Router::bodyLimit(std::string_view method, std::string_view target) const {
    const std::string_view path = pathOf(target);
    // No refusal here: resolve() refuses such a target later, so the caller just gets the widest
    // limit.
    if (path.empty() || path.front() != '/') return largest_;
    bool pathMatched = false;
    const Route* r = find(method, split(path), pathMatched);
    return r ? r->spec.bodyLimit : largest_;
}

void Router::resolve(Request& req, const Route*& route) const {
    if (req.target.size() > kMaxTarget)
        throw ApiError(414, "path is longer than " + std::to_string(kMaxTarget) + " bytes");
    const std::string_view path = pathOf(req.target);
    if (path.empty() || path.front() != '/') throw ApiError(400, "path must start with '/'");
    const auto segments = split(path);
    bool pathMatched = false;
    // Set before the checks below, so that a request refused by one of them is still counted under
    // its route.
    route = find(req.method, segments, pathMatched);
    if (!route) throw ApiError(pathMatched ? 405 : 404, pathMatched ? "method not allowed" : "no such route");
    req.captures.clear();
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (route->segments[i] != "{}") continue;
        // Decoded only after the split, so an escaped '/' stays inside its identifier. The length
        // limit counts decoded bytes.
        std::string id = decode(segments[i], false);
        if (id.size() > kMaxIdentifier)
            throw ApiError(400, "identifier is longer than " + std::to_string(kMaxIdentifier) + " bytes");
        if (!isValidUtf8(id)) throw ApiError(400, "identifier is not valid UTF-8");
        req.captures.push_back(std::move(id));
    }
    req.query.clear();
    if (path.size() < req.target.size()) req.query = parseQuery(req.target.substr(path.size() + 1));
    if (req.body.size() > route->spec.bodyLimit)
        throw ApiError(413, "body of " + std::to_string(req.body.size()) + " bytes is over this route's limit of " +
                                std::to_string(route->spec.bodyLimit));
}

std::string_view Router::dispatch(Request& req, Response& res) const {
    const Route* route = nullptr;
    // When screen() returns true the response is already settled, and neither route nor handler is
    // looked at.
    if (cors_.screen(req, res)) return res.status == 204 ? "preflight" : "";
    try {
        resolve(req, route);
        route->spec.handler(req, res);
    } catch (const ApiError& e) {
        res.error(e.status(), e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tumbleway-server: error: %s\n", e.what());
        res.error(500, "internal error");
    }
    // Runs after refusals and errors as well as after a handler's answer.
    cors_.allow(req, res);
    return route ? std::string_view(route->spec.pattern) : std::string_view();
}

std::string_view Router::answerAtOnce(Request& req, Response& res) const {
    // A page's request goes the usual way, through the origin rules of dispatch().
    if (!shortcuts_ || !req.header("origin").empty()) return {};
    try {
        const Route* route = nullptr;
        resolve(req, route);
        if (route->spec.atOnce && route->spec.atOnce(req, res)) return route->spec.pattern;
    } catch (const std::exception&) {
        // The worker answers it, with the same refusal.
    }
    // `atOnce` may have written part of an answer before giving up. The request needs no such
    // reset, since resolve() clears captures and query before filling them again.
    res = Response{};
    return {};
}

} // namespace tw::server::http
