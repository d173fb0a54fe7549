#pragma once
// Finds the route of a request by method and path pattern ("/v1/leaderboards/{id}/top": a {...}
// matches one path segment), checks what every route shares (path and identifier limits, the route's
// body limit) and runs its handler. Whatever is wrong before the handler runs is a 4xx with a JSON
// error; an exception the handler lets out is a 500 that says nothing of the inside.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "server/http/Cors.h"
#include "server/http/HttpMessage.h"

namespace tw::server::http {

constexpr std::size_t kMaxTarget = 2048;    // bytes of path and query (414 past it)
constexpr std::size_t kMaxIdentifier = 128; // bytes of one decoded {...} segment (400 past it)

struct RouteSpec {
    std::string method;
    std::string pattern;
    std::size_t bodyLimit = 0; // bytes; 413 past it
    std::function<void(const Request&, Response&)> handler;
    // Optional: answers from what the process holds, without waiting on anything (the front calls it on
    // its own thread); false when it cannot, and the handler runs as usual.
    std::function<bool(const Request&, Response&)> atOnce = {};
};

class Router {
public:
    void add(RouteSpec route);
    // Which browser pages may call (none until set).
    void setCors(CorsPolicy cors) { cors_ = std::move(cors); }

    // Fills `res` for `req` and answers the pattern of the route it went to ("" when none, "preflight" for
    // a browser's preflight): the label the request is counted under.
    std::string_view dispatch(Request& req, Response& res) const;
    // The same for a route that can answer at once; "" (and `res` left empty) when it does not.
    std::string_view answerAtOnce(Request& req, Response& res) const;

    // The body limit of the route a request line goes to, or the largest of all when it goes to none:
    // the front reads no more than this.
    std::size_t bodyLimit(std::string_view method, std::string_view target) const;
    std::size_t largestBody() const { return largest_; }

private:
    struct Route {
        RouteSpec spec;
        std::vector<std::string> segments; // "{}" for a capture
    };
    // Sets `route` to the request's route (null when none) and fills its captures and query; throws
    // ApiError for what is wrong (after setting `route` when one matched: the error is counted under it).
    void resolve(Request& req, const Route*& route) const;
    // The route for the path's segments, or null; `pathMatched` tells a 405 from a 404.
    const Route* find(std::string_view method, const std::vector<std::string_view>& segments, bool& pathMatched) const;
    std::vector<Route> routes_;
    std::size_t largest_ = 0;
    CorsPolicy cors_;
    bool shortcuts_ = false; // some route answers at once
};

} // namespace tw::server::http
