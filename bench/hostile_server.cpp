// The game's online client against hostile servers of the bench's own on the loopback. Each case runs the
// client in a process of its own (the server in another), signs in and opens a leaderboard, and prints the
// client's peak resident memory, its longest frame, the wall time until it had made up its mind, and what it
// made of the answers. Usage: bench_hostile_server [CASE-NUMBER]   (default: every case)
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "../tests/support/RawServer.h"
#include "platform/core/Engine.h"
#include "platform/data/Settings.h"
#include "platform/services/LocalServices.h"
#include "platform/services/Services.h"
#include "platform/store/ProgressStore.h"
#include "platform/ui/ServiceOverlay.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tw::test::sendAll;
using Clock = std::chrono::steady_clock;

constexpr const char* kBoard = "CgkI_tumbleway_lb_bouncer";

std::string head(int status, std::size_t length, const std::string& extra = {}) {
    return "HTTP/1.1 " + std::to_string(status) + " OK\r\nContent-Type: application/json\r\nConnection: close\r\n" +
           extra + "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

void answer(int fd, int status, const std::string& body) { sendAll(fd, head(status, body.size()) + body); }

bool asks(const std::string& request, const char* what) { return request.find(what) != std::string::npos; }

std::string entries(int count) {
    json list = json::array();
    for (int i = 1; i <= count; ++i)
        list.push_back({{"rank", i},
                        {"player", "p" + std::to_string(i)},
                        {"name", "Runner " + std::to_string(i)},
                        {"score", 100000 - i}});
    return json{{"entries", std::move(list)}}.dump();
}

// A server that answers as it should, with `top` entries on a board.
void sound(int fd, const std::string& request, int top) {
    if (asks(request, "POST /v1/players") || asks(request, "GET /v1/me "))
        answer(fd, asks(request, "POST") ? 201 : 200,
               json{{"player", "p1"}, {"token", "t1"}, {"name", "Runner"}}.dump());
    else if (asks(request, "/top?")) answer(fd, 200, entries(top));
    else if (asks(request, "/me?")) answer(fd, 200, entries(0));
    else answer(fd, 404, "{}");
}

// 1 GiB of zeros, gzip: about a megabyte.
std::string gzipBomb() {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    const std::string zeros(1 << 20, '\0');
    std::string out;
    char buf[1 << 16];
    for (int piece = 0; piece < 1024; ++piece) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        z.avail_in = static_cast<uInt>(zeros.size());
        const int flush = piece == 1023 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buf);
            z.avail_out = sizeof buf;
            deflate(&z, flush);
            out.append(buf, sizeof buf - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

// A player answer whose name is `letters` long, written in pieces (the server never holds it whole).
void longName(int fd, std::size_t letters) {
    const std::string before = "{\"player\":\"p1\",\"token\":\"t1\",\"name\":\"", after = "\"}";
    if (!sendAll(fd, head(201, before.size() + letters + after.size()) + before)) return;
    const std::string piece(1 << 16, 'n');
    for (std::size_t left = letters; left > 0;) {
        const std::size_t n = std::min(left, piece.size());
        if (!sendAll(fd, piece.substr(0, n))) return;
        left -= n;
    }
    sendAll(fd, after);
}

struct Case {
    const char* name;
    tw::test::RawServer::Respond respond; // null: no server
    std::size_t maxAnswerBytes = 0;       // 0: the default
    std::string url{};                    // empty: the server's
    std::function<void()> prepare{};      // run by the server's process before it listens
};

std::vector<Case> cases() {
    std::vector<Case> all;
    all.push_back({"a sound server (for comparison)", [](int fd, const std::string& r) { sound(fd, r, 10); }});
    auto bomb = std::make_shared<std::string>();
    all.push_back({"every answer gzip, 1 MB (1 GiB inflated)",
                   [bomb](int fd, const std::string&) {
                       sendAll(fd, head(200, bomb->size(), "Content-Encoding: gzip\r\n") + *bomb);
                   },
                   0,
                   {},
                   [bomb] { *bomb = gzipBomb(); }});
    all.push_back({"every answer chunked without end", [](int fd, const std::string&) {
                       if (!sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                        "Transfer-Encoding: chunked\r\n\r\n"))
                           return;
                       const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
                       while (sendAll(fd, chunk)) {}
                   }});
    all.push_back({"a player name of 100 MB", [](int fd, const std::string& r) {
                       if (asks(r, "POST /v1/players")) longName(fd, 100u << 20);
                       else sound(fd, r, 10);
                   }});
    all.push_back({"a player name of 60,000 letters (within the limit)", [](int fd, const std::string& r) {
                       if (asks(r, "POST /v1/players")) longName(fd, 60000);
                       else sound(fd, r, 10);
                   }});
    all.push_back({"a top 10 of 10,000 entries", [](int fd, const std::string& r) { sound(fd, r, 10000); }});
    all.push_back({"a top 10 of 10,000 entries, online.maxAnswerBytes 16 MiB",
                   [](int fd, const std::string& r) { sound(fd, r, 10000); }, 16u << 20});
    all.push_back({"header lines without end (8,000 bytes each)", [](int fd, const std::string&) {
                       if (!sendAll(fd, "HTTP/1.1 200 OK\r\n")) return;
                       const std::string value(8000, 'h');
                       for (long n = 0; sendAll(fd, "X-Flood-" + std::to_string(n) + ": " + value + "\r\n"); ++n) {}
                   }});
    all.push_back({"one header line without end", [](int fd, const std::string&) {
                       if (!sendAll(fd, "HTTP/1.1 200 OK\r\nX-Flood: ")) return;
                       const std::string piece(1 << 16, 'h');
                       while (sendAll(fd, piece)) {}
                   }});
    all.push_back({"a byte of the answer every 100 ms", [](int fd, const std::string&) {
                       for (int i = 0; i < 600 && sendAll(fd, "H"); ++i)
                           std::this_thread::sleep_for(std::chrono::milliseconds(100));
                   }});
    all.push_back(
        {"online.url with a host of 20,000 characters", nullptr, 0, "http://" + std::string(20000, 'a') + ":80"});
    return all;
}

std::string contentSettings() {
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/content/settings.json");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string cut(std::string s, std::size_t n) { return s.size() > n ? s.substr(0, n) + "..." : s; }

std::string lastServicesLine(tw::Engine& engine) {
    const auto& lines = engine.log().lines();
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (it->text.rfind("services:", 0) == 0) return it->text;
    return "(no services line)";
}

// The client, in the process of its own: prints "LONGEST_FRAME_MS WALL_S WHAT" on one line.
int client(const Case& c, const std::string& url, const fs::path& dir) {
    json settings = json::parse(contentSettings());
    settings["online"] = {{"url", url}};
    if (c.maxAnswerBytes) settings["online"]["maxAnswerBytes"] = c.maxAnswerBytes;
    settings["player"]["name"] = "Runner";
    tw::EngineConfig config;
    config.echoLog = false;
    tw::Engine engine(config);
    auto& store = engine.addModule(std::make_unique<tw::ProgressStore>(engine.log()));
    store.open((dir / "progress.db").string());
    auto& s =
        engine.addModule(std::make_unique<tw::Settings>(tw::Settings::fromText("settings.json", settings.dump())));
    const auto t0 = Clock::now();
    try {
        tw::installLocalServices(engine, s, true);
    } catch (const std::exception& e) {
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        std::printf("0 %.3f refused at launch: %s\n", wall, cut(e.what(), 110).c_str());
        return 0;
    }
    auto& games = engine.module<tw::Services>().gameServices();
    auto& overlay = engine.module<tw::ServiceOverlay>();
    double longest = 0;
    auto framesUntil = [&](const std::function<bool()>& done) {
        const auto start = Clock::now();
        while (!done() && Clock::now() - start < std::chrono::seconds(30)) {
            const auto f0 = Clock::now();
            engine.frame(1.0 / 60);
            longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - f0).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    bool answered = false, signedIn = false;
    games.authenticate([&](bool ok) {
        answered = true;
        signedIn = ok;
    });
    framesUntil([&] { return answered; });
    std::string what;
    if (!signedIn) {
        what = "not signed in; " + lastServicesLine(engine);
    } else {
        what = "signed in as a name of " + std::to_string(games.userName().size()) + " bytes; ";
        games.showLeaderboard(kBoard);
        framesUntil([&] {
            const auto& lines = overlay.screen().lines;
            return overlay.open() && !(lines.size() == 1 && lines[0] == "Loading...");
        });
        const auto& lines = overlay.screen().lines;
        what += "board shows " + std::to_string(lines.size()) + " lines";
        if (!lines.empty()) what += " ('" + cut(lines[0], 40) + "')";
        if (lines.size() == 1) what += "; " + lastServicesLine(engine);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("%.1f %.3f %s\n", longest, wall, cut(what, 160).c_str());
    return 0;
}

// The server, in a process of its own: writes its port to `out`, then serves until killed.
[[noreturn]] void server(const Case& c, int out) {
    if (c.prepare) c.prepare();
    tw::test::RawServer raw(c.respond);
    const int port = raw.port();
    if (::write(out, &port, sizeof port) != sizeof port) std::_Exit(1);
    ::close(out);
    for (;;) ::pause();
}

bool runCase(int number, const Case& c, const fs::path& dir) {
    pid_t serverPid = -1;
    std::string url = c.url;
    if (c.respond) {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        serverPid = ::fork();
        if (serverPid == 0) {
            ::close(fds[0]);
            server(c, fds[1]);
        }
        ::close(fds[1]);
        int port = 0;
        if (::read(fds[0], &port, sizeof port) != sizeof port) return false;
        ::close(fds[0]);
        url = "http://127.0.0.1:" + std::to_string(port);
    }
    int fds[2];
    if (::pipe(fds) != 0) return false;
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::dup2(fds[1], 1);
        const fs::path own = dir / std::to_string(number);
        fs::create_directories(own);
        std::fflush(stdout);
        std::_Exit(client(c, url, own) == 0 && std::fflush(stdout) == 0 ? 0 : 1);
    }
    ::close(fds[1]);
    std::string line;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) line.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (serverPid > 0) {
        ::kill(serverPid, SIGKILL);
        ::waitpid(serverPid, nullptr, 0);
    }
    double longest = 0, wall = 0;
    int used = 0;
    const bool read = std::sscanf(line.c_str(), "%lf %lf %n", &longest, &wall, &used) == 2;
    std::string what = read ? line.substr(static_cast<std::size_t>(used)) : "the client died (" + line + ")";
    if (!what.empty() && what.back() == '\n') what.pop_back();
    const bool ok = read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::printf("%d. %s\n   peak %.1f MB, longest frame %.1f ms, decided in %.2f s: %s%s\n", number, c.name,
                static_cast<double>(usage.ru_maxrss) / 1024.0, longest, wall, what.c_str(),
                ok ? "" : " [client exit not 0]");
    std::fflush(stdout);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    const int only = argc > 1 ? std::atoi(argv[1]) : 0;
    const fs::path dir = fs::temp_directory_path() / ("tw-hostile-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    bool ok = true;
    const std::vector<Case> all = cases();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (only == 0 || only == static_cast<int>(i + 1)) ok = runCase(static_cast<int>(i + 1), all[i], dir) && ok;
    std::error_code ec;
    fs::remove_all(dir, ec);
    return ok ? 0 : 1;
}
