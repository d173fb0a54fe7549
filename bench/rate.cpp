// Open-loop load against a running server or balancer on loopback: requests are sent on a fixed
// schedule, whatever the server's answers do, and each one's latency counts from the moment it was due
// (a request that waits for a free connection waits on the clock), so a stall shows in the tail instead
// of slowing the load down as a closed loop would.
//   bench_rate HOST:PORT --kind reads|achievements|tickets --rate R [--seconds S] [--connections C]
//              [--threads T] [--tokens FILE]
//     reads         half GET /v1/leaderboards/B/top?limit=10, half GET .../me?around=2 as a player
//     achievements  POST /v1/achievements/A with a player's progress (a write that waits for a replica)
//     tickets       POST /v1/runs/tickets as a player (a write that waits for a replica)
// FILE holds one player token a line (bench_crowd tokens). Prints what was sent, what was answered
// (by status), the rate answered and the latency quantiles.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

const std::string kBoard = "CgkI_tumbleway_lb_bouncer";
const std::string kAchievement = "CgkI_tumbleway_ach_500";

struct Target {
    std::string host;
    int port = 0;
};

int connectTo(const Target& t) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(t.port));
    ::inet_pton(AF_INET, t.host.c_str(), &a.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// The requests of a kind, taken in turn.
std::vector<std::string> requestsOf(const std::string& kind, const std::vector<std::string>& tokens) {
    std::vector<std::string> out;
    const std::size_t n = std::max<std::size_t>(tokens.size(), 1);
    for (std::size_t i = 0; i < 2 * n; ++i) {
        const std::string auth = tokens.empty() ? "" : "Authorization: Bearer " + tokens[(i * 7919) % n] + "\r\n";
        if (kind == "reads" && i % 2 == 0)
            out.push_back("GET /v1/leaderboards/" + kBoard + "/top?limit=10 HTTP/1.1\r\nHost: x\r\n\r\n");
        else if (kind == "reads")
            out.push_back("GET /v1/leaderboards/" + kBoard + "/me?around=2 HTTP/1.1\r\nHost: x\r\n" + auth + "\r\n");
        else if (kind == "achievements") {
            const std::string body = "{\"progress\": " + std::to_string(i % 100) + "}";
            out.push_back("POST /v1/achievements/" + kAchievement + " HTTP/1.1\r\nHost: x\r\n" + auth +
                          "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\n\r\n" + body);
        } else if (kind == "tickets")
            out.push_back("POST /v1/runs/tickets HTTP/1.1\r\nHost: x\r\n" + auth +
                          "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
    }
    return out;
}

// The length of a whole answer at the front of `in`, or 0 while it is not all there.
std::size_t answerLength(const std::string& in, bool& closes) {
    const std::size_t end = in.find("\r\n\r\n");
    if (end == std::string::npos) return 0;
    std::size_t length = 0;
    closes = false;
    for (std::size_t at = in.find("\r\n"); at < end; at = in.find("\r\n", at + 2)) {
        const std::size_t colon = in.find(':', at + 2);
        if (colon == std::string::npos || colon > end) break;
        std::string name = in.substr(at + 2, colon - at - 2);
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (name == "content-length") length = std::strtoul(in.c_str() + colon + 1, nullptr, 10);
        if (name == "connection" && in.compare(colon + 1, 6, " close") == 0) closes = true;
    }
    return in.size() >= end + 4 + length ? end + 4 + length : 0;
}

struct Tally {
    std::vector<double> ms;
    std::map<int, std::size_t> statuses;
    std::size_t sent = 0, unanswered = 0, reconnects = 0;
};

struct Conn {
    int fd = -1;
    bool busy = false;
    Clock::time_point due;
    std::string in;
};

// One thread's share: `count` requests, one every `interval`, over `conns` connections.
void drive(const Target& target, const std::vector<std::string>& reqs, std::size_t offset, std::size_t count,
           std::chrono::nanoseconds interval, Clock::time_point start, int connections, Tally& tally) {
    const int ep = ::epoll_create1(0);
    std::vector<Conn> conns(static_cast<std::size_t>(connections));
    // Free connections, taken in turn (oldest first): each carries a share of the load, as many clients
    // would, and a balancer that balances connections spreads it evenly.
    std::deque<std::size_t> idle;
    auto open = [&](std::size_t i) {
        conns[i].fd = connectTo(target);
        conns[i].busy = false;
        conns[i].in.clear();
        if (conns[i].fd < 0) return;
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = i;
        ::epoll_ctl(ep, EPOLL_CTL_ADD, conns[i].fd, &ev);
        idle.push_back(i);
    };
    for (std::size_t i = 0; i < conns.size(); ++i) open(i);
    std::deque<Clock::time_point> waiting; // due and not yet sent: no connection was free
    std::size_t next = 0, inFlight = 0;
    const Clock::time_point last = start + interval * static_cast<long>(count);
    const Clock::time_point giveUp = last + std::chrono::seconds(5);
    std::vector<epoll_event> evs(256);
    char buf[64 * 1024];
    while (Clock::now() < giveUp && (next < count || !waiting.empty() || inFlight > 0)) {
        const auto now = Clock::now();
        while (next < count && start + interval * static_cast<long>(next) <= now)
            waiting.push_back(start + interval * static_cast<long>(next++));
        while (!waiting.empty() && !idle.empty()) {
            const std::size_t i = idle.front();
            idle.pop_front();
            const std::string& r = reqs[(offset + tally.sent) % reqs.size()];
            if (::send(conns[i].fd, r.data(), r.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(r.size())) {
                ::close(conns[i].fd);
                ++tally.reconnects;
                open(i);
                continue;
            }
            conns[i].busy = true;
            conns[i].due = waiting.front();
            waiting.pop_front();
            ++tally.sent;
            ++inFlight;
        }
        const auto wait =
            next < count ? std::max(Clock::duration::zero(), start + interval * static_cast<long>(next) - Clock::now())
                         : std::chrono::milliseconds(1);
        timespec ts{0, std::min<long>(1000000, std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count())};
        const int n = ::epoll_pwait2(ep, evs.data(), static_cast<int>(evs.size()), &ts, nullptr);
        for (int k = 0; k < n; ++k) {
            const std::size_t i = evs[static_cast<std::size_t>(k)].data.u64;
            Conn& c = conns[i];
            const ssize_t got = ::recv(c.fd, buf, sizeof buf, 0);
            bool closes = got <= 0;
            if (got > 0) c.in.append(buf, static_cast<std::size_t>(got));
            for (std::size_t len; c.busy && (len = answerLength(c.in, closes)) > 0;) {
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - c.due).count();
                tally.ms.push_back(ms);
                ++tally.statuses[std::atoi(c.in.c_str() + 9)];
                c.in.erase(0, len);
                c.busy = false;
                --inFlight;
                if (!closes) idle.push_back(i);
            }
            if (closes) {
                if (c.busy) {
                    ++tally.unanswered;
                    --inFlight;
                }
                ::epoll_ctl(ep, EPOLL_CTL_DEL, c.fd, nullptr);
                ::close(c.fd);
                idle.erase(std::remove(idle.begin(), idle.end(), i), idle.end());
                ++tally.reconnects;
                open(i);
            }
        }
    }
    tally.unanswered += inFlight + waiting.size() + (count - next);
    for (Conn& c : conns)
        if (c.fd >= 0) ::close(c.fd);
    ::close(ep);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_rate HOST:PORT --kind reads|achievements|tickets --rate R [--seconds S] "
                             "[--connections C] [--threads T] [--tokens FILE]\n");
        return 2;
    }
    Target target;
    const std::string at = argv[1];
    const auto colon = at.rfind(':');
    if (colon == std::string::npos) return 2;
    target.host = at.substr(0, colon);
    target.port = std::stoi(at.substr(colon + 1));
    std::map<std::string, std::string> opt{{"--kind", "reads"},      {"--rate", "1000"}, {"--seconds", "10"},
                                           {"--connections", "256"}, {"--threads", "4"}, {"--tokens", ""}};
    for (int i = 2; i + 1 < argc; i += 2) {
        if (!opt.count(argv[i])) {
            std::fprintf(stderr, "bench_rate: unknown option '%s'\n", argv[i]);
            return 2;
        }
        opt[argv[i]] = argv[i + 1];
    }
    std::vector<std::string> tokens;
    if (!opt["--tokens"].empty()) {
        std::ifstream in(opt["--tokens"]);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) tokens.push_back(line);
    }
    const std::string kind = opt["--kind"];
    const std::vector<std::string> reqs = requestsOf(kind, tokens);
    if (reqs.empty() || (kind != "reads" && tokens.empty())) {
        std::fprintf(stderr, "bench_rate: kind '%s' needs --tokens FILE (or is unknown)\n", kind.c_str());
        return 2;
    }
    const double rate = std::stod(opt["--rate"]), seconds = std::stod(opt["--seconds"]);
    const int threads = std::max(1, std::stoi(opt["--threads"]));
    const int connections = std::max(threads, std::stoi(opt["--connections"]));
    rlimit lim{};
    ::getrlimit(RLIMIT_NOFILE, &lim);
    lim.rlim_cur = lim.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &lim);
    std::signal(SIGPIPE, SIG_IGN);

    const auto perThread = static_cast<std::size_t>(rate * seconds / threads);
    const auto interval = std::chrono::nanoseconds(static_cast<long>(1e9 * threads / rate));
    const auto start = Clock::now() + std::chrono::milliseconds(200);
    std::vector<Tally> tallies(static_cast<std::size_t>(threads));
    std::vector<std::thread> ts;
    for (int t = 0; t < threads; ++t)
        ts.emplace_back([&, t] {
            drive(target, reqs, static_cast<std::size_t>(t) * 7, perThread, interval, start + interval * t / threads,
                  connections / threads, tallies[static_cast<std::size_t>(t)]);
        });
    for (auto& t : ts) t.join();

    Tally all;
    for (Tally& t : tallies) {
        all.ms.insert(all.ms.end(), t.ms.begin(), t.ms.end());
        for (auto [s, n] : t.statuses) all.statuses[s] += n;
        all.sent += t.sent;
        all.unanswered += t.unanswered;
        all.reconnects += t.reconnects;
    }
    std::sort(all.ms.begin(), all.ms.end());
    auto q = [&](double p) {
        return all.ms.empty() ? 0.0 : all.ms[std::min(all.ms.size() - 1, static_cast<std::size_t>(p * all.ms.size()))];
    };
    std::string statuses;
    for (auto [s, n] : all.statuses) statuses += " " + std::to_string(s) + ":" + std::to_string(n);
    std::printf("rate     %s at %.0f/s for %.0f s over %d connections: %zu due, %zu sent, %zu answered (%s), %zu "
                "unanswered, %zu reconnects\n",
                kind.c_str(), rate, seconds, connections, perThread * static_cast<std::size_t>(threads), all.sent,
                all.ms.size(), statuses.empty() ? "none" : statuses.substr(1).c_str(), all.unanswered, all.reconnects);
    std::printf("latency  from each request's due time: p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, p99.9 %.2f ms, max "
                "%.2f ms\n",
                q(0.5), q(0.9), q(0.99), q(0.999), all.ms.empty() ? 0.0 : all.ms.back());
    const std::size_t ok = all.statuses.count(200) ? all.statuses[200] : 0;
    return all.unanswered == 0 && ok + (all.statuses.count(201) ? all.statuses[201] : 0) == all.ms.size() ? 0 : 1;
}
