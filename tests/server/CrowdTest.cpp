// The server under a crowd: hostile connections held open beside real clients, limits that every
// server process shares, the client address a trusted proxy forwards, and the figures /metrics shows.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>

#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "LiveServer.h"
#include "server/CheckStats.h"

using nlohmann::json;
using tw::test::LiveServer;

namespace {

const std::string kBoard = "CgkI_tumbleway_lb_bouncer";

// A raw connection that sends what a test says and reads what comes back.
class RawSocket {
public:
    explicit RawSocket(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawSocket() { ::close(fd_); }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;
    bool connected() const { return connected_; }
    void send(const std::string& bytes) {
        [[maybe_unused]] auto n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    // What arrives within `ms` (until the server closes or goes quiet).
    std::string read(int ms) {
        std::string out;
        char buf[4096];
        pollfd p{fd_, POLLIN, 0};
        while (::poll(&p, 1, ms) > 0) {
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
            ms = 100;
        }
        return out;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

int statusOf(const std::string& answer) {
    return answer.size() > 12 && answer.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(answer.substr(9, 3)) : 0;
}

json bodyOf(const std::string& answer) {
    const auto at = answer.find("\r\n\r\n");
    return at == std::string::npos ? json() : json::parse(answer.substr(at + 4), nullptr, false);
}

} // namespace

// Four workers (the old server had one thread a connection, four on a small machine): 300 connections
// that send nothing, dribble a head or hold back a body leave every real client served; each hostile
// kind meets its own refusal, a 4xx with a JSON error.
TEST(ServerCrowd, HostileConnectionsLeaveRealClientsServed) {
    LiveServer s({"--rate", "0", "--threads", "4", "--head-timeout-ms", "800", "--body-timeout-ms", "800"});
    std::vector<std::unique_ptr<RawSocket>> idle, slowHead, slowBody;
    for (int i = 0; i < 100; ++i) {
        idle.push_back(std::make_unique<RawSocket>(s.port()));
        slowHead.push_back(std::make_unique<RawSocket>(s.port()));
        slowHead.back()->send("GET /v1/health HTTP/1.1\r\nHost: x\r\nX-Slow: ");
        slowBody.push_back(std::make_unique<RawSocket>(s.port()));
        slowBody.back()->send("POST /v1/players HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n{\"name\":");
    }
    ASSERT_TRUE(idle.back()->connected() && slowBody.back()->connected());

    std::atomic<int> served{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 24; ++i)
        clients.emplace_back([&, i] {
            httplib::Client c("127.0.0.1", s.port());
            c.set_read_timeout(5, 0);
            auto up = c.Post("/v1/players", json{{"name", "P" + std::to_string(i)}}.dump(), "application/json");
            auto top = c.Get(("/v1/leaderboards/" + kBoard + "/top").c_str());
            if (up && up->status == 201 && top && top->status == 200) ++served;
        });
    for (auto& t : clients) t.join();
    EXPECT_EQ(served.load(), 24);

    RawSocket bigHead(s.port());
    bigHead.send("GET /v1/health HTTP/1.1\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n");
    RawSocket manyHeaders(s.port());
    std::string many = "GET /v1/health HTTP/1.1\r\n";
    for (int i = 0; i < 150; ++i) many += "X-" + std::to_string(i) + ": 1\r\n";
    manyHeaders.send(many + "\r\n");
    RawSocket hugeBody(s.port());
    hugeBody.send("POST /v1/players HTTP/1.1\r\nContent-Length: 100000000\r\n\r\n");
    RawSocket chunked(s.port());
    chunked.send("POST /v1/players HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n");
    RawSocket garbage(s.port());
    garbage.send("\x16\x03\x01 hello\r\n\r\n");
    const struct {
        const char* what;
        RawSocket& socket;
        int status;
    } refusals[] = {
        {"a head over 16 KiB", bigHead, 431},
        {"150 headers", manyHeaders, 431},
        {"a body over the route's limit", hugeBody, 413},
        {"a chunked body", chunked, 411},
        {"not a request line", garbage, 400},
        {"a head dribbled past its deadline", *slowHead[0], 408},
        {"a body held back past its deadline", *slowBody[0], 408},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        const std::string answer = r.socket.read(3000);
        EXPECT_EQ(statusOf(answer), r.status) << answer.substr(0, 200);
        EXPECT_TRUE(bodyOf(answer).contains("error")) << answer.substr(0, 200);
    }
}

// The counts live in Redis: two servers on one Redis give a client one allowance between them, not two
// (each adds its counts every 100 ms, so the requests here come slower than that); a trusted proxy's
// X-Forwarded-For names the client, anyone else's is ignored.
TEST(ServerCrowd, RateLimitsAreSharedAndKeyedByTheForwardedClient) {
    const std::vector<std::string> limit{"--rate", "0.1", "--burst", "4"}; // 4 in any 40 s
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.end(), limit.begin(), limit.end());
        return more;
    };
    LiveServer s(with({"--trusted-proxy", "127.0.0.1"}));
    const int other = s.startAnotherServer(with({"--trusted-proxy", "127.0.0.1"}));
    const int untrusting = s.startAnotherServer(limit);
    auto ok = [&](int port, const std::string& forwarded) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        httplib::Client c("127.0.0.1", port);
        httplib::Headers h{{"X-Forwarded-For", "203.0.113.9, " + forwarded}};
        auto r = c.Get(("/v1/leaderboards/" + kBoard + "/top").c_str(), h);
        EXPECT_TRUE(r && (r->status == 200 || r->status == 429));
        if (r && r->status == 429) {
            EXPECT_TRUE(json::parse(r->body).contains("error"));
        }
        return r && r->status == 200;
    };
    int a = 0, b = 0;
    for (int i = 0; i < 4; ++i) a += ok(s.port(), "198.51.100.1") + ok(other, "198.51.100.1");
    for (int i = 0; i < 6; ++i) b += ok(s.port(), "198.51.100.2");
    // One allowance over both servers (a window ending meanwhile may free one more), not one each.
    EXPECT_GE(a, 4);
    EXPECT_LE(a, 5);
    EXPECT_GE(b, 4); // another client's own
    EXPECT_LE(b, 5);
    // Behind no trusted proxy every request is the peer's (127.0.0.1), whatever it claims.
    int peer = 0;
    for (int i = 0; i < 8; ++i) peer += ok(untrusting, "198.51.100." + std::to_string(10 + i));
    EXPECT_LE(peer, 5);
}

// Behind a TCP balancer, the PROXY line that starts each of its connections names the client the limits
// count; a request straight from the balancer's address needs none; a broken line is refused.
TEST(ServerCrowd, ABalancersProxyLineNamesTheClient) {
    // 3 in any 60 s; the server's start took one of 127.0.0.1's (LiveServer asks /v1/health once).
    LiveServer s({"--rate", "0.05", "--burst", "3", "--proxy-protocol-from", "127.0.0.1"});
    auto ask = [&](const std::string& proxyLine) {
        RawSocket c(s.port());
        c.send(proxyLine + "GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n");
        const std::string answer = c.read(5000);
        EXPECT_TRUE(bodyOf(answer).is_object()) << answer.substr(0, 200);
        return statusOf(answer);
    };
    const std::string a = "PROXY TCP4 198.51.100.1 127.0.0.1 40000 8787\r\n";
    const std::string b = "PROXY TCP6 2001:db8::2 ::1 40000 8787\r\n";
    const struct {
        std::string line;
        int status;
    } asks[] = {
        {a, 200},
        {a, 200},
        {a, 200},
        {a, 429}, // the first client's allowance
        {b, 200}, // another client's own
        {"", 200},
        {"PROXY UNKNOWN\r\n", 200},              // the balancer's address itself (its checks)
        {"", 429},                               // ... which is one client too
        {"PROXY TCP4 198.51.100.1\r\n", 400},    // broken
        {"PROXY " + std::string(200, '1'), 400}, // no end within a line's length
    };
    for (const auto& q : asks) EXPECT_EQ(ask(q.line), q.status) << q.line;
}

// Every line of /metrics is a comment or a sample of a family declared before it; the counts are
// the requests made and the checks recorded. Only the operator's token opens it; health stays open.
TEST(ServerCrowd, MetricsAreInTheTextFormatAndCountWhatHappened) {
    LiveServer s;
    httplib::Client c("127.0.0.1", s.port());
    const std::string player = tw::test::call(c, "POST", "/v1/players", R"({"name": "Ada"})").body.value("token", "");
    const std::string token = LiveServer::metricsToken();
    for (const std::string& auth : {std::string(), std::string("Bearer"), "Bearer " + player, "Bearer " + token + "x",
                                    "Basic " + token, "Bearer " + token.substr(1)}) {
        httplib::Headers h;
        if (!auth.empty()) h.emplace("Authorization", auth);
        auto refused = c.Get("/metrics", h);
        ASSERT_TRUE(refused) << auth;
        EXPECT_EQ(refused->status, 401) << auth;
        EXPECT_TRUE(json::parse(refused->body, nullptr, false).contains("error")) << refused->body;
    }
    auto health = c.Get("/v1/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    for (int i = 0; i < 3; ++i) c.Get(("/v1/leaderboards/" + kBoard + "/top").c_str());
    c.Get("/v1/leaderboards/%FF/top");
    tw::server::CheckStats stats(s.redis().pool());
    stats.record("kept", 0.3, 1500);
    stats.record("refused", 12, 500);
    auto r = c.Get("/metrics", {{"Authorization", "Bearer " + LiveServer::metricsToken()}});
    ASSERT_TRUE(r && r->status == 200);
    EXPECT_EQ(r->get_header_value("Content-Type").rfind("text/plain; version=0.0.4", 0), 0u);

    const std::regex help(R"(^# HELP ([a-zA-Z_:][a-zA-Z0-9_:]*) .+$)");
    const std::regex type(R"(^# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (counter|gauge|histogram|summary|untyped)$)");
    const std::regex sample(
        R"re(^([a-zA-Z_:][a-zA-Z0-9_:]*)(\{([a-zA-Z_][a-zA-Z0-9_]*="([^"\\\n]|\\.)*",?)*\})? (-?[0-9.]+(e[-+]?[0-9]+)?|NaN|[+-]Inf)$)re");
    std::set<std::string> families;
    std::map<std::string, double> values;
    std::istringstream lines(r->body);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, type)) families.insert(m[1]);
        else if (std::regex_match(line, help)) continue;
        else {
            ASSERT_TRUE(std::regex_match(line, m, sample)) << line;
            std::string family = m[1];
            for (const char* suffix : {"_bucket", "_sum", "_count"})
                if (!families.count(family) && family.size() > std::strlen(suffix) && family.ends_with(suffix))
                    family.resize(family.size() - std::strlen(suffix));
            EXPECT_TRUE(families.count(family)) << "no TYPE before " << line;
            values[m[1].str() + m[2].str()] = std::stod(m[5]);
        }
    }
    EXPECT_EQ(values["tumbleway_requests_total{route=\"/v1/leaderboards/{id}/top\",status=\"200\"}"], 3);
    EXPECT_EQ(values["tumbleway_requests_total{route=\"/v1/leaderboards/{id}/top\",status=\"400\"}"], 1);
    EXPECT_EQ(values["tumbleway_checks_total{outcome=\"kept\"}"], 1);
    EXPECT_EQ(values["tumbleway_check_seconds_bucket{le=\"0.5\"}"], 1);
    EXPECT_EQ(values["tumbleway_check_seconds_bucket{le=\"10\"}"], 1);
    EXPECT_EQ(values["tumbleway_check_seconds_bucket{le=\"+Inf\"}"], 2);
    EXPECT_EQ(values["tumbleway_check_seconds_sum"], 12.3);
    EXPECT_EQ(values["tumbleway_frames_checked_total"], 2000);
    for (const char* gauge :
         {"tumbleway_request_queue_depth", "tumbleway_open_connections", "tumbleway_redis_errors_total"})
        EXPECT_TRUE(values.count(gauge)) << gauge;
}
