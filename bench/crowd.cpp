// A crowd against a running server or balancer on loopback (scripts/run-server, scripts/run-cluster),
// each run bounded in time and count, printing its figures:
//   bench_crowd hostile HOST:PORT [--hostile N] [--clients C] [--seconds S]
//       N idle, N dribbling a head, N holding back a body and N not reading their answers, kept open
//       (opened again when the server closes them) while C game-like clients sign up, ask for run
//       tickets and read the board: the share of them served and their latency.
//   bench_crowd open HOST:PORT [--connections N] [--hold S]
//       N connections open at once, each asking twice with S seconds of quiet between.
//   bench_crowd flood HOST:PORT DIR [--clients C] [--megabytes M]
//       C clients at once, each streaming a header line of M MB: what each was answered after how much,
//       and the resident memory of DIR's servers and balancers (their pid files) before, at peak, after.
//   bench_crowd tokens HOST:PORT FILE [--players N]
//       N players signed up; their tokens written to FILE for bench_rate.
//   bench_crowd faults HOST:PORT DIR [--kills K] [--writers W] [--replay FILE --runs R]
//       W writers sign up and post R runs (the recorded replay FILE of seed 1, each on a ticket of its
//       own) while, K times, one process of the cluster in DIR (its pid files) is SIGKILLed: balancer,
//       server, master, replica, Sentinel or verifier; afterwards every acknowledged sign-up is read
//       back and every queued run's outcome is awaited (each must be kept, once).
#include <hiredis/hiredis.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/ContentPaths.h"
#include "server/ReplayVerifier.h"
#include "server/redis/RedisConnection.h"
#include "support/ClusterRuns.h"

using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kBoard = "CgkI_tumbleway_lb_bouncer";

std::string host;
int port = 0;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct Latencies {
    std::mutex m;
    std::vector<double> ms;
    std::size_t ok = 0, failed = 0;
    void add(bool good, double millis) {
        std::lock_guard lock(m);
        (good ? ok : failed) += 1;
        ms.push_back(millis);
    }
    double q(double p) {
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, static_cast<std::size_t>(p * ms.size()))];
    }
};

int connectTo(bool blocking) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | (blocking ? 0 : SOCK_NONBLOCK), 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, host.c_str(), &a.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void raiseLimit() {
    rlimit lim{};
    ::getrlimit(RLIMIT_NOFILE, &lim);
    lim.rlim_cur = lim.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &lim);
}

httplib::Client client() {
    httplib::Client c(host, port);
    c.set_connection_timeout(5, 0);
    c.set_read_timeout(5, 0);
    c.set_write_timeout(5, 0);
    return c;
}

std::string signUp(httplib::Client& c, const std::string& name) {
    auto r = c.Post("/v1/players", json{{"name", name}}.dump(), "application/json");
    if (!r || r->status != 201) return {};
    return json::parse(r->body)["token"].get<std::string>();
}

// ---- hostile -------------------------------------------------------------------------------------

int hostile(int n, int clients, double seconds) {
    raiseLimit();
    std::atomic<bool> done{false};
    std::atomic<std::size_t> reopened{0};
    // Each hostile kind keeps n connections open, opening again whatever the server closed.
    auto keeper = [&](int kind) {
        std::vector<int> fds(static_cast<std::size_t>(n), -1);
        std::vector<Clock::time_point> last(fds.size(), Clock::now());
        const std::string heads[] = {
            "",
            "GET /v1/health HTTP/1.1\r\nHost: x\r\nX-Slow: ",
            "POST /v1/players HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n{",
            "",
        };
        std::string greedy;
        for (int i = 0; i < 4; ++i) greedy += "GET /v1/leaderboards/" + kBoard + "/top?limit=100 HTTP/1.1\r\n\r\n";
        while (!done) {
            for (std::size_t i = 0; i < fds.size() && !done; ++i) {
                // The server answered (a refusal) or closed: open again.
                char probe;
                const bool closed = fds[i] >= 0 && kind != 3 && ::recv(fds[i], &probe, 1, MSG_DONTWAIT | MSG_PEEK) >= 0;
                if (fds[i] < 0 || closed) {
                    if (fds[i] >= 0) {
                        ::close(fds[i]);
                        ++reopened;
                    }
                    fds[i] = connectTo(true);
                    if (fds[i] < 0) continue;
                    if (kind == 3) {
                        const int small = 4096;
                        ::setsockopt(fds[i], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
                        [[maybe_unused]] auto w = ::send(fds[i], greedy.data(), greedy.size(), MSG_NOSIGNAL);
                    } else if (!heads[kind].empty()) {
                        [[maybe_unused]] auto w = ::send(fds[i], heads[kind].data(), heads[kind].size(), MSG_NOSIGNAL);
                    }
                    last[i] = Clock::now();
                } else if ((kind == 1 || kind == 2) && since(last[i]) > 1) {
                    [[maybe_unused]] auto w = ::send(fds[i], "a", 1, MSG_NOSIGNAL); // a byte a second
                    last[i] = Clock::now();
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    };
    std::vector<std::thread> keepers;
    for (int k = 0; k < 4; ++k) keepers.emplace_back(keeper, k);
    std::this_thread::sleep_for(std::chrono::seconds(1));

    Latencies lat;
    std::atomic<int> signedIn{0};
    const auto start = Clock::now();
    std::vector<std::thread> real;
    for (int i = 0; i < clients; ++i)
        real.emplace_back([&, i] {
            auto c = client();
            auto timed = [&](auto f) {
                const auto t = Clock::now();
                const bool good = f();
                lat.add(good, since(t) * 1000);
                return good;
            };
            std::string token;
            timed([&] { return !(token = signUp(c, "Client " + std::to_string(i))).empty(); });
            if (token.empty()) return;
            ++signedIn;
            const httplib::Headers auth{{"Authorization", "Bearer " + token}};
            for (int round = 0; since(start) < seconds; ++round) {
                timed([&] {
                    auto r = c.Post("/v1/runs/tickets", auth, "{}", "application/json");
                    return r && r->status == 201;
                });
                timed([&] {
                    auto r = c.Get("/v1/leaderboards/" + kBoard + "/top", auth);
                    return r && r->status == 200;
                });
                timed([&] {
                    auto r = c.Get("/v1/leaderboards/" + kBoard + "/me", auth);
                    return r && r->status == 200;
                });
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    for (auto& t : real) t.join();
    done = true;
    for (auto& t : keepers) t.join();
    const std::size_t total = lat.ok + lat.failed;
    const double p50 = lat.q(0.5), p99 = lat.q(0.99), max = lat.ms.empty() ? 0.0 : lat.ms.back();
    std::printf("hostile  %d idle + %d slow heads + %d slow bodies + %d not reading, held %.0f s (%zu reopened "
                "after the server closed them)\n",
                n, n, n, n, seconds, reopened.load());
    std::printf("clients  %d of %d signed in; %zu of %zu requests served (%.2f %%), p50 %.2f ms, p99 %.2f ms, max "
                "%.2f ms\n",
                signedIn.load(), clients, lat.ok, total, total ? 100.0 * lat.ok / total : 0.0, p50, p99, max);
    return signedIn == clients && lat.failed == 0 ? 0 : 1;
}

// ---- flood ---------------------------------------------------------------------------------------

// The resident memory (MB) of each server and balancer process of DIR (HAProxy's workers are children
// of the pid in its file), by pid file name.
std::map<std::string, double> residentMemory(const std::string& dir) {
    std::map<std::string, double> out;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(dir) / "pids")) {
        const std::string name = e.path().stem().string();
        if (name.rfind("server", 0) != 0 && name.rfind("balancer", 0) != 0) continue;
        std::string pid;
        std::getline(std::ifstream(e.path()), pid);
        std::vector<std::string> pids{pid};
        std::ifstream children("/proc/" + pid + "/task/" + pid + "/children");
        for (std::string c; children >> c;) pids.push_back(c);
        double mb = 0;
        for (const std::string& p : pids) {
            std::ifstream status("/proc/" + p + "/status");
            for (std::string line; std::getline(status, line);)
                if (line.rfind("VmRSS:", 0) == 0) mb += std::atof(line.c_str() + 6) / 1024;
        }
        out[name] = mb;
    }
    return out;
}

std::string memoryText(const std::map<std::string, double>& mb) {
    std::string out;
    for (const auto& [name, v] : mb) out += " " + name + " " + std::to_string(static_cast<int>(v + 0.5));
    return out;
}

// Streams one endless header line until an answer comes or `bytes` went out; the status line and the
// body's first bytes, and how much was sent.
std::pair<std::size_t, std::string> floodOne(std::size_t bytes) {
    const int fd = connectTo(true);
    if (fd < 0) return {0, "no connection"};
    const std::string head = "GET /v1/health HTTP/1.1\r\nHost: x\r\nX-Flood: ";
    [[maybe_unused]] auto n = ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    const std::string chunk(64 * 1024, 'a');
    std::size_t sent = 0;
    std::string answer;
    for (int quiet = 0; quiet < 100 && answer.find("\r\n\r\n") == std::string::npos;) {
        pollfd p{fd, static_cast<short>(POLLIN | (sent < bytes ? POLLOUT : 0)), 0};
        if (::poll(&p, 1, 100) <= 0) {
            ++quiet;
            continue;
        }
        if (p.revents & POLLIN) {
            char buf[4096];
            const ssize_t got = ::recv(fd, buf, sizeof buf, 0);
            if (got <= 0) break;
            answer.append(buf, static_cast<std::size_t>(got));
        } else if (p.revents & POLLOUT) {
            const ssize_t put = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (put < 0 && errno != EAGAIN) break;
            if (put > 0) sent += static_cast<std::size_t>(put);
        } else {
            break;
        }
    }
    pollfd p{fd, POLLIN, 0};
    while (answer.find("\r\n\r\n") != std::string::npos && ::poll(&p, 1, 200) > 0) { // the body behind the head
        char buf[4096];
        const ssize_t got = ::recv(fd, buf, sizeof buf, 0);
        if (got <= 0) break;
        answer.append(buf, static_cast<std::size_t>(got));
    }
    ::close(fd);
    const std::size_t eol = answer.find("\r\n"), body = answer.find("\r\n\r\n");
    if (eol == std::string::npos) return {sent, "no answer"};
    return {sent, answer.substr(0, eol) + (body == std::string::npos ? "" : " " + answer.substr(body + 4, 80))};
}

int flood(const std::string& dir, int clients, double megabytes) {
    const auto before = residentMemory(dir);
    auto peak = before;
    std::vector<std::pair<std::size_t, std::string>> results(static_cast<std::size_t>(clients));
    std::atomic<int> running{clients};
    std::vector<std::thread> ts;
    for (int i = 0; i < clients; ++i)
        ts.emplace_back([&, i] {
            results[static_cast<std::size_t>(i)] = floodOne(static_cast<std::size_t>(megabytes * 1024 * 1024));
            --running;
        });
    while (running > 0) {
        for (const auto& [name, mb] : residentMemory(dir)) peak[name] = std::max(peak[name], mb);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (auto& t : ts) t.join();
    int json = 0;
    for (std::size_t i = 0; i < results.size(); ++i) {
        std::printf("client   %zu: %.1f MB sent, answered %s\n", i, results[i].first / 1e6, results[i].second.c_str());
        json += results[i].second.find(" 431 ") != std::string::npos &&
                results[i].second.find("{\"error\"") != std::string::npos;
    }
    std::printf("flood    %d clients each streaming a %.0f MB header: %d answered 431 with a JSON error\n", clients,
                megabytes, json);
    std::printf("memory   MB before:%s\nmemory   MB at peak:%s\nmemory   MB after:%s\n", memoryText(before).c_str(),
                memoryText(peak).c_str(), memoryText(residentMemory(dir)).c_str());
    return json == clients ? 0 : 1;
}

// ---- open ----------------------------------------------------------------------------------------

std::size_t refusedAnswers = 0;

// Sends one request on every connection and counts the answers that come back within `timeout` (those
// that are not 200 in refusedAnswers too).
std::size_t askAll(const std::vector<int>& fds, double timeout) {
    const std::string req = "GET /v1/leaderboards/" + kBoard + "/top?limit=1 HTTP/1.1\r\nHost: x\r\n\r\n";
    const int ep = ::epoll_create1(0);
    std::vector<std::string> got(fds.size());
    for (std::size_t i = 0; i < fds.size(); ++i) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = i;
        ::epoll_ctl(ep, EPOLL_CTL_ADD, fds[i], &ev);
        [[maybe_unused]] auto w = ::send(fds[i], req.data(), req.size(), MSG_NOSIGNAL);
    }
    std::size_t answered = 0;
    std::vector<epoll_event> evs(1024);
    const auto start = Clock::now();
    while (answered < fds.size() && since(start) < timeout) {
        const int n = ::epoll_wait(ep, evs.data(), static_cast<int>(evs.size()), 100);
        for (int k = 0; k < n; ++k) {
            const std::size_t i = evs[static_cast<std::size_t>(k)].data.u64;
            char buf[4096];
            const ssize_t r = ::recv(fds[i], buf, sizeof buf, 0);
            if (r <= 0) {
                ::epoll_ctl(ep, EPOLL_CTL_DEL, fds[i], nullptr);
                continue;
            }
            got[i].append(buf, static_cast<std::size_t>(r));
            const auto head = got[i].find("\r\n\r\n");
            if (head == std::string::npos) continue;
            const auto cl = got[i].find("Content-Length: ");
            const std::size_t len = cl == std::string::npos ? 0 : std::stoul(got[i].substr(cl + 16));
            if (got[i].size() >= head + 4 + len) {
                ++answered;
                if (got[i].rfind("HTTP/1.1 200", 0) != 0) ++refusedAnswers;
                got[i].clear();
                ::epoll_ctl(ep, EPOLL_CTL_DEL, fds[i], nullptr);
            }
        }
    }
    ::close(ep);
    return answered;
}

int openMany(int n, double hold) {
    raiseLimit();
    std::vector<int> fds;
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
        const int fd = connectTo(true);
        if (fd < 0) break;
        fds.push_back(fd);
    }
    std::printf("open     %zu of %d connections open in %.1f s\n", fds.size(), n, since(start));
    auto t = Clock::now();
    const std::size_t first = askAll(fds, 30);
    const std::size_t firstRefused = refusedAnswers;
    std::printf("first    %zu of %zu answered in %.1f s, %zu of them not 200\n", first, fds.size(), since(t),
                firstRefused);
    std::this_thread::sleep_for(std::chrono::duration<double>(hold));
    t = Clock::now();
    const std::size_t second = askAll(fds, 30);
    std::printf("second   %zu of %zu answered in %.1f s, %zu of them not 200, after %.0f s with all of them open "
                "and quiet\n",
                second, fds.size(), since(t), refusedAnswers - firstRefused, hold);
    for (int fd : fds) ::close(fd);
    return first == static_cast<std::size_t>(n) && second == first && refusedAnswers == 0 ? 0 : 1;
}

// ---- faults --------------------------------------------------------------------------------------

// DIR/cluster.env as names and values.
std::map<std::string, std::string> clusterEnv(const std::string& dir) {
    std::map<std::string, std::string> out;
    std::ifstream in(std::filesystem::path(dir) / "cluster.env");
    for (std::string line; std::getline(in, line);)
        if (auto eq = line.find('='); eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    return out;
}

// The pid file name of the master the first Sentinel that answers names ("redis-1"), or "".
std::string masterName(const std::map<std::string, std::string>& env) {
    for (int i = 0; i < 3; ++i) {
        try {
            auto it = env.find("sentinel_port_" + std::to_string(i));
            if (it == env.end()) continue;
            tw::server::RedisConnection s("127.0.0.1", std::stoi(it->second),
                                          env.count("password") ? env.at("password") : "", 300);
            tw::server::Reply r = s.command({"SENTINEL", "GET-MASTER-ADDR-BY-NAME", "tumbleway"});
            if (r.r->type != REDIS_REPLY_ARRAY || r.r->elements != 2) continue;
            const std::string port = tw::server::text(r.r->element[1]);
            for (int k = 0; k < 3; ++k)
                if (auto p = env.find("redis_port_" + std::to_string(k)); p != env.end() && p->second == port)
                    return "redis-" + std::to_string(k);
        } catch (const tw::server::StorageError&) {}
    }
    return {};
}

// Posts a run until it is queued (202), found queued by an earlier try whose answer was lost (409), or
// refused at the door (another 4xx). Answers the status that ended it; 0 when time ran out.
int postRun(httplib::Client& c, const tw::bench::ClusterRun& run, const std::atomic<bool>& giveUp) {
    const httplib::Headers auth{{"Authorization", "Bearer " + run.token}};
    bool tried = false;
    while (!giveUp) {
        auto r = c.Post("/v1/runs", auth, run.body, "application/json");
        const int status = r ? r->status : 0;
        if (status == 202 || (status == 409 && tried) || (status >= 400 && status < 500 && status != 409))
            return status;
        tried = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

int faults(const std::string& dir, int kills, int writers, const std::string& replayFile, int runCount) {
    const std::map<std::string, std::string> env = clusterEnv(dir);
    std::string metricsToken; // run-cluster keeps the operator's /metrics token in DIR/metrics-token
    std::getline(std::ifstream(std::filesystem::path(dir) / "metrics-token"), metricsToken);
    // The runs are made before the faults: a ticket is stored straight in Redis (seed 1, the replay's).
    std::vector<tw::bench::ClusterRun> runs;
    long long checksBefore = 0;
    if (!replayFile.empty() && runCount > 0) {
        std::ifstream in(replayFile);
        const std::string replay((std::istreambuf_iterator<char>(in)), {});
        const tw::server::ReplayVerifier local(tw::findContentFile("content/scenes/main.json"),
                                               tw::findContentFile("content/settings.json"));
        const std::int64_t score = local.verify(replay, INT64_MAX).reached;
        std::vector<std::string> tokens;
        auto c = client();
        for (int i = 0; i < runCount; ++i)
            if (std::string t = signUp(c, "Run " + std::to_string(i)); !t.empty()) tokens.push_back(t);
        tw::server::RedisStore store(tw::bench::clusterTarget(env), env.count("password") ? env.at("password") : "");
        runs = tw::bench::makeRuns(store, tokens, replay, kBoard, score);
        checksBefore = tw::bench::checksRecorded(c, metricsToken);
        std::printf("runs     %zu runs made (a %zu-byte replay of seed 1 reaching %lld), each on its own player's "
                    "ticket\n",
                    runs.size(), replay.size(), static_cast<long long>(score));
    }
    std::mutex m;
    std::vector<std::string> players; // the tokens of players whose sign-up was acknowledged
    std::vector<int> posted(runs.size(), 0);
    std::atomic<std::size_t> nextRun{0}, ok{0}, refused{0};
    std::atomic<bool> done{false}, giveUp{false};
    const auto start = Clock::now();
    std::vector<std::thread> ws;
    for (int w = 0; w < writers; ++w)
        ws.emplace_back([&, w] {
            auto c = client();
            for (int p = 0; !done || nextRun < runs.size(); ++p) {
                if (!done) {
                    const std::string token = signUp(c, "W" + std::to_string(w) + "-" + std::to_string(p));
                    if (token.empty()) {
                        ++refused;
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    } else {
                        ++ok;
                        std::lock_guard lock(m);
                        players.push_back(token);
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // a read-back of minutes, not hours
                }
                // The runs spread over the time the kills take (2.5 s each on average).
                const double due = static_cast<double>(nextRun) * kills * 2.5 / std::max<std::size_t>(1, runs.size());
                if (!done && since(start) < due) continue;
                const std::size_t i = nextRun++;
                if (i >= runs.size()) continue;
                posted[i] = postRun(c, runs[i], giveUp);
                ++(posted[i] == 202 || posted[i] == 409 ? ok : refused);
            }
        });
    std::mt19937 rng(12345);
    std::vector<std::string> killed;
    for (int k = 0; k < kills; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution(1500, 3500)(rng)));
        // A kind first (each as likely), then one of its processes: the Redis master is a kind of its own.
        const std::string master = masterName(env);
        std::map<std::string, std::vector<std::string>> kinds;
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(dir) / "pids")) {
            if (e.path().extension() != ".pid") continue;
            const std::string name = e.path().stem().string();
            std::string kind = name.substr(0, name.find('-'));
            if (kind == "redis") kind = name == master ? "master" : "replica";
            kinds[kind].push_back(name);
        }
        if (kinds.empty()) break;
        auto it =
            std::next(kinds.begin(), std::uniform_int_distribution<long>(0, static_cast<long>(kinds.size()) - 1)(rng));
        auto& names = it->second;
        std::sort(names.begin(), names.end());
        const std::string victim = names[std::uniform_int_distribution<std::size_t>(0, names.size() - 1)(rng)];
        std::ifstream in(std::filesystem::path(dir) / "pids" / (victim + ".pid"));
        int pid = 0;
        in >> pid;
        if (pid > 0 && ::kill(pid, SIGKILL) == 0) killed.push_back(it->first);
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    done = true;
    // The runs not posted yet go now; a run still refused a minute on is left.
    std::thread limit([&] {
        for (int i = 0; i < 600 && nextRun < runs.size(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        giveUp = true;
    });
    for (auto& t : ws) t.join();
    giveUp = true;
    limit.join();

    // Every acknowledged write read back, once the cluster answers again.
    auto c = client();
    for (int i = 0; i < 100; ++i) {
        if (auto r = c.Get("/v1/health"); r && r->status == 200) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::size_t lost = 0, unreadable = 0;
    for (const std::string& token : players) {
        int status = 0;
        for (int attempt = 0; attempt < 20 && status != 200 && status != 401; ++attempt) {
            auto r = c.Get("/v1/me", {{"Authorization", "Bearer " + token}});
            status = r ? r->status : 0;
            if (status != 200 && status != 401) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        if (status == 401) ++lost; // the player is gone
        else if (status != 200) ++unreadable;
    }
    // Every queued run checked: its outcome, once the queue is empty (or five minutes on).
    std::map<std::string, std::size_t> states;
    std::map<std::string, std::size_t> reasons;
    std::size_t queued = 0, refusedAtPost = 0;
    const auto waitFrom = Clock::now();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (posted[i] != 202 && posted[i] != 409) {
            refusedAtPost += posted[i] != 0;
            continue;
        }
        ++queued;
        std::string state, reason;
        while ((state = tw::bench::runState(c, runs[i], &reason)) == "pending" || state.empty()) {
            if (since(waitFrom) > 300) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        ++states[state.empty() ? "unanswered" : state];
        if (state == "refused") ++reasons[reason];
    }
    const long long checks = runs.empty() ? 0 : tw::bench::checksRecorded(c, metricsToken) - checksBefore;

    std::map<std::string, int> byKind;
    for (const auto& k : killed) byKind[k]++;
    std::string kinds;
    for (const auto& [k, count] : byKind) kinds += " " + k + " " + std::to_string(count);
    std::printf("faults   %zu SIGKILLs (%s ) under %d writers\n", killed.size(), kinds.c_str(), writers);
    std::printf("writes   %zu acknowledged (sign-ups 201, runs queued 202), %zu refused or unanswered while "
                "something was down\n",
                ok.load(), refused.load());
    std::printf("check    %zu players read back: %zu acknowledged sign-ups lost, %zu unreadable\n", players.size(),
                lost, unreadable);
    bool runsOk = true;
    if (!runs.empty()) {
        std::string outcome;
        for (const auto& [st, n] : states) outcome += " " + std::to_string(n) + " " + st;
        std::printf("runs     %zu of %zu queued (%zu refused at the door, %zu never taken in a minute):%s; checks "
                    "recorded %lld for %zu queued runs\n",
                    queued, runs.size(), refusedAtPost, runs.size() - queued - refusedAtPost, outcome.c_str(), checks,
                    queued);
        for (const auto& [why, n] : reasons) std::printf("refused  %zu: %s\n", n, why.c_str());
        runsOk = states["kept"] == queued && queued == runs.size();
    }
    return lost == 0 && unreadable == 0 && runsOk ? 0 : 1;
}

// Signs up n players and writes their tokens, one a line, for bench_rate.
int tokens(const std::string& file, int n) {
    std::ofstream out(file);
    std::atomic<int> next{0}, made{0};
    std::mutex m;
    std::vector<std::thread> ts;
    for (int t = 0; t < 8; ++t)
        ts.emplace_back([&] {
            auto c = client();
            for (int i; (i = next++) < n;) {
                std::string token;
                for (int attempt = 0; attempt < 5 && token.empty(); ++attempt) {
                    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    token = signUp(c, "Reader " + std::to_string(i));
                }
                if (token.empty()) continue;
                ++made;
                std::lock_guard lock(m);
                out << token << "\n";
            }
        });
    for (auto& t : ts) t.join();
    std::printf("tokens   %d of %d players signed up into %s\n", made.load(), n, file.c_str());
    return made == n ? 0 : 1;
}

int usage() {
    std::fprintf(stderr, "usage: bench_crowd hostile|open|flood|faults|tokens HOST:PORT [DIR] [options]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string mode = argv[1];
    const std::string at = argv[2];
    const auto colon = at.rfind(':');
    if (colon == std::string::npos) return usage();
    host = at.substr(0, colon);
    port = std::stoi(at.substr(colon + 1));
    std::string dir;
    int argi = 3;
    if (mode == "faults" || mode == "tokens" || mode == "flood") {
        if (argc < 4) return usage();
        dir = argv[argi++];
    }
    std::map<std::string, double> opt;
    std::string replay;
    for (; argi + 1 < argc; argi += 2) {
        if (std::string(argv[argi]) == "--replay") replay = argv[argi + 1];
        else opt[argv[argi]] = std::stod(argv[argi + 1]);
    }
    auto get = [&](const char* name, double fallback) { return opt.count(name) ? opt[name] : fallback; };
    std::signal(SIGPIPE, SIG_IGN);
    if (mode == "hostile")
        return hostile(static_cast<int>(get("--hostile", 15)), static_cast<int>(get("--clients", 24)),
                       get("--seconds", 20));
    if (mode == "tokens") return tokens(dir, static_cast<int>(get("--players", 1000)));
    if (mode == "flood") return flood(dir, static_cast<int>(get("--clients", 6)), get("--megabytes", 250));
    if (mode == "open") return openMany(static_cast<int>(get("--connections", 10000)), get("--hold", 10));
    if (mode == "faults")
        return faults(dir, static_cast<int>(get("--kills", 50)), static_cast<int>(get("--writers", 8)), replay,
                      static_cast<int>(get("--runs", 400)));
    return usage();
}
