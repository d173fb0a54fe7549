// The route table: what every route shares (limits, matching, errors), and the table docs/server.md shows.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <stdexcept>

#include "server/Api.h"
#include "server/Requests.h"
#include "server/http/Router.h"

using namespace tw::server;
using nlohmann::json;

namespace {

// Builds a small table whose handlers answer with what the router read from the request, so a test
// sees the captures and query through the response body. Each call returns a router of its own, so
// setting origins on one leaves the others closed to pages.
http::Router testRouter() {
    http::Router r;
    auto echo = [](const http::Request& req, http::Response& res) {
        json captures = req.captures;
        // An absent limit is echoed as null. Both branches are wrapped in json because the
        // conditional operator needs one common type.
        res.json(200, {{"captures", captures}, {"limit", req.param("limit") ? json(*req.param("limit")) : json()}});
    };
    r.add({"GET", "/v1/boards/{id}/top", 0, echo});
    // The limit is tiny so that rows can stand on both sides of it: 16 bytes pass, 17 are answered
    // with 413.
    r.add({"POST", "/v1/boards/{id}/scores", 16, echo});
    // A plain runtime_error, not an ApiError: it stands for a fault inside a handler, which
    // dispatch must turn into a 500.
    r.add({"GET", "/v1/crash", 0, [](const http::Request&, http::Response&) { throw std::runtime_error("inside"); }});
    return r;
}

} // namespace

TEST(ServerRouter, EveryRefusalIsA4xxWithAJsonError) {
    const http::Router router = testRouter();
    struct Case {
        const char* what;
        std::string method, target, body;
        int status;
        // In a row, {"b1"} builds the array ["b1"], the shape in which the handler echoes its
        // captures. An empty {} builds null, which is never compared because those rows expect a
        // refusal.
        json captures; // when 200
    } cases[] = {
        {"a plain capture", "GET", "/v1/boards/b1/top", "", 200, {"b1"}},
        {"an escaped capture is decoded", "GET", "/v1/boards/a%20b/top?limit=5", "", 200, {"a b"}},
        {"a capture of UTF-8", "GET", "/v1/boards/%C3%A9t%C3%A9/top", "", 200, {"\xC3\xA9t\xC3\xA9"}},
        {"an id that is not UTF-8", "GET", "/v1/boards/%FF%FE/top", "", 400, {}},
        {"an id cut inside a character", "GET", "/v1/boards/%C3/top", "", 400, {}},
        {"an overlong encoding of '/'", "GET", "/v1/boards/%C0%AF/top", "", 400, {}},
        {"raw bytes that are not UTF-8", "GET", "/v1/boards/\xff/top", "", 400, {}},
        {"a broken escape", "GET", "/v1/boards/%G1/top", "", 400, {}},
        {"an escape cut short", "GET", "/v1/boards/ab%2/top", "", 400, {}},
        {"an id over the identifier limit",
         "GET",
         "/v1/boards/" + std::string(http::kMaxIdentifier + 1, 'a') + "/top",
         "",
         400,
         {}},
        {"an id at the identifier limit",
         "GET",
         "/v1/boards/" + std::string(http::kMaxIdentifier, 'a') + "/top",
         "",
         200,
         {std::string(http::kMaxIdentifier, 'a')}},
        {"a path over the limit", "GET", "/v1/boards/b/top?x=" + std::string(http::kMaxTarget, 'a'), "", 414, {}},
        {"an empty capture", "GET", "/v1/boards//top", "", 404, {}},
        {"no such route", "GET", "/v2/anything", "", 404, {}},
        {"a path that is no path", "GET", "*", "", 400, {}},
        {"a known path, another method", "DELETE", "/v1/boards/b1/top", "", 405, {}},
        {"a body at the route's limit", "POST", "/v1/boards/b1/scores", std::string(16, 'x'), 200, {"b1"}},
        {"a body over the route's limit", "POST", "/v1/boards/b1/scores", std::string(17, 'x'), 413, {}},
        {"a body on a route that takes none", "GET", "/v1/boards/b1/top", "x", 413, {}},
        {"a handler that throws", "GET", "/v1/crash", "", 500, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        http::Request req;
        req.method = k.method;
        req.target = k.target;
        req.body = k.body;
        http::Response res;
        // Refusals come back in the response, not as exceptions. That holds even for the handler
        // that throws; an exception escaping here would end the test.
        router.dispatch(req, res);
        EXPECT_EQ(res.status, k.status);
        // With exceptions switched off, text that is not JSON parses to a discarded value. The
        // is_object check then fails and prints the body, where a throw would hide it.
        const json body = json::parse(res.body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << res.body;
        if (k.status == 200) {
            EXPECT_EQ(body["captures"], k.captures);
        } else {
            EXPECT_TRUE(body["error"].is_string()) << res.body;
        }
        if (k.status == 500) {
            EXPECT_EQ(body["error"], "internal error"); // nothing of the inside
        }
    }
    // The limit is looked up from the whole target, so the query must not keep the path from
    // matching its route.
    EXPECT_EQ(router.bodyLimit("POST", "/v1/boards/x/scores?a=1"), 16u);
    // A target that matches no route has no limit of its own and gets the table's largest.
    EXPECT_EQ(router.bodyLimit("GET", "/nowhere"), router.largestBody());
}

TEST(ServerRouter, TheQueryIsDecoded) {
    const http::Router router = testRouter();
    http::Request req;
    req.method = "GET";
    // %30 is the digit 0 and + is a space, so the value 1%30+ decodes to "10 " with its trailing
    // space kept. The empty pair between the two & signs and the flag without a value must not
    // disturb the lookup.
    req.target = "/v1/boards/b/top?x=1&limit=1%30+&&flag";
    http::Response res;
    router.dispatch(req, res);
    EXPECT_EQ(json::parse(res.body)["limit"], "10 ");
}

// The route table of docs/server.md is the code's, row for row and in order.
TEST(ServerRouter, TheDocumentedTableIsTheCodes) {
    std::ifstream in(TW_SOURCE_DIR "/docs/server.md");
    ASSERT_TRUE(in) << "docs/server.md";
    // Captures the method, the path up to a space, ? or closing backtick, the token cell and the
    // body cell. A row for POST /v1/runs with yes and 64 MiB becomes "POST /v1/runs token=yes
    // body=64 MiB"; an empty cell leaves its group unmatched and reads as no or none.
    const std::regex row(R"(^\| `([A-Z]+) ([^` ?]+)[^`]*` \| (yes)? *\| ([0-9]+ [KM]iB)? *\|)");
    std::vector<std::string> documented, coded;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        // Prose and header rows are skipped here. So is a route row written in another format,
        // which then shows up as missing in the comparison at the end.
        if (!std::regex_search(line, m, row)) continue;
        documented.push_back(m[1].str() + " " + m[2].str() + " token=" + (m[3].matched ? "yes" : "no") +
                             " body=" + (m[4].matched ? m[4].str() : "none"));
    }
    for (const auto& r : Api::routes()) {
        // Whole KiB, shown as MiB when they divide evenly: 4096 bytes give "4 KiB", 67108864 give
        // 65536 KiB and so "64 MiB". The test for kib > 0 keeps a limit under 1024 bytes from
        // reading as "0 MiB", since 0 also divides by 1024.
        const std::size_t kib = r.bodyLimit / 1024;
        const std::string limit = r.bodyLimit == 0             ? "none"
                                  : kib % 1024 == 0 && kib > 0 ? std::to_string(kib / 1024) + " MiB"
                                                               : std::to_string(kib) + " KiB";
        coded.push_back(std::string(r.method) + " " + r.pattern + " token=" + (r.token ? "yes" : "no") +
                        " body=" + limit);
    }
    // Vectors compare element by element, so a swapped, doubled or missing row fails as much as a
    // wrong cell.
    EXPECT_EQ(documented, coded);
}

namespace {

// Gives the first header with exactly this spelling, or an empty string when there is none. An
// absent header and an empty one therefore look alike, which the tests use to check that a header
// was not sent.
std::string headerOf(const http::Response& res, const std::string& name) {
    for (const auto& [k, v] : res.headers)
        if (k == name) return v;
    return {};
}

} // namespace

// Browser pages: only the origins of the setting may read answers, each by its own name, never "*".
TEST(ServerRouter, OnlyTheOriginsOfTheSettingMayCallFromAPage) {
    http::Router router = testRouter();
    // The second origin is in mixed case on purpose: a row below sends it in lower case and must
    // be allowed.
    router.setCors(http::CorsPolicy({"http://127.0.0.1:8080", "HTTPS://Game.Example"}));
    http::Router closed = testRouter(); // the default: no page at all
    struct Case {
        const char* what;
        // A reference, not a copy: both routers are declared before the table and outlive it.
        const http::Router& router;
        std::string method, target, origin;
        bool preflight;
        int status;
        bool allowed; // the answer carries Access-Control-Allow-Origin: ORIGIN
    } cases[] = {
        {"a preflight of an allowed origin", router, "OPTIONS", "/v1/boards/b1/scores", "http://127.0.0.1:8080", true,
         204, true},
        {"a preflight of an allowed origin, written otherwise in the setting", router, "OPTIONS", "/v1/boards/b1/top",
         "https://game.example", true, 204, true},
        {"a preflight of another origin", router, "OPTIONS", "/v1/boards/b1/top", "http://evil.example", true, 403,
         false},
        {"another port is another origin", router, "OPTIONS", "/v1/boards/b1/top", "http://127.0.0.1:8081", true, 403,
         false},
        {"a request of an allowed origin", router, "GET", "/v1/boards/b1/top", "http://127.0.0.1:8080", false, 200,
         true},
        {"an error to an allowed origin can be read", router, "GET", "/v2/none", "http://127.0.0.1:8080", false, 404,
         true},
        {"a request of another origin", router, "POST", "/v1/boards/b1/scores", "http://evil.example", false, 403,
         false},
        {"the opaque origin of a sandboxed page", router, "GET", "/v1/boards/b1/top", "null", false, 403, false},
        {"no origin: the desktop game", router, "GET", "/v1/boards/b1/top", "", false, 200, false},
        {"OPTIONS without an origin is no preflight", router, "OPTIONS", "/v1/boards/b1/top", "", false, 405, false},
        {"no origins set: a page is refused", closed, "GET", "/v1/boards/b1/top", "http://127.0.0.1:8080", false, 403,
         false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        http::Request req;
        req.method = k.method;
        req.target = k.target;
        // A row without an origin sends no header at all. That differs from the header value null,
        // which is an origin like any other and is refused.
        if (!k.origin.empty()) req.headers.emplace_back("origin", k.origin);
        if (k.preflight) {
            // The requested method is POST even in the rows for /top, which has only a GET route.
            // They still expect 204 with POST among the allowed methods, so that list does not
            // follow the route.
            req.headers.emplace_back("access-control-request-method", "POST");
            req.headers.emplace_back("access-control-request-headers", "authorization,content-type");
        }
        http::Response res;
        k.router.dispatch(req, res);
        EXPECT_EQ(res.status, k.status);
        EXPECT_EQ(headerOf(res, "Access-Control-Allow-Origin"), k.allowed ? k.origin : "");
        // Tokens travel in the Authorization header, so pages need no leave to send cookies, and
        // none may be given.
        EXPECT_EQ(headerOf(res, "Access-Control-Allow-Credentials"), "");
        if (k.status == 204) {
            EXPECT_TRUE(res.body.empty());
            EXPECT_NE(headerOf(res, "Access-Control-Allow-Methods").find("POST"), std::string::npos);
            EXPECT_NE(headerOf(res, "Access-Control-Allow-Headers").find("Authorization"), std::string::npos);
        } else {
            EXPECT_TRUE(json::parse(res.body, nullptr, false).is_object()) << res.body;
        }
        if (k.status == 403) {
            // The refusal names the origin it turned away, so whoever runs the page can see what
            // the setting lacks.
            EXPECT_NE(json::parse(res.body)["error"].get<std::string>().find(k.origin), std::string::npos);
        }
        if (!k.origin.empty()) {
            // Asked of refusals as well as allowed answers: both depend on the Origin header, and
            // a shared cache must not hand one origin's answer to another.
            EXPECT_EQ(headerOf(res, "Vary"), "Origin");
        }
    }
}

TEST(ServerRouter, AnAllowedOriginIsSchemeHostAndPortOnly) {
    // The port may be left out, and an IPv6 host stands in brackets.
    EXPECT_NO_THROW(http::CorsPolicy({"http://localhost:8080", "https://a-b.example", "http://[::1]:9000"}));
    // Ports 0 and 65536 lie just outside the valid 1 to 65535, and a lone trailing slash already
    // counts as a path. The constructor itself throws, so no policy is ever built from such a
    // setting.
    for (const char* bad : {"*", "null", "", "ftp://a.example", "http://", "http://a.example/", "http://a.example:0",
                            "http://a.example:65536", "http://a.example:80/play", "http://a.example:x",
                            "http://[zz]:80", "http://user@a.example"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(http::CorsPolicy({bad}), std::invalid_argument);
    }
}
