/*
 * Starts child processes for tests and polls Redis and the server until they answer, so a test can
 * talk to them as soon as the constructor returns. Each child goes through one fork-and-exec
 * helper and is ended by one kill-and-reap helper, with its pid held in the class between the two.
 * Redis has to come first, because its port may change while it starts and is then passed to the
 * servers and verifiers on their command lines. The free functions at the end send one JSON
 * request and record a replay by running the game binary.
 */
#pragma once
// A real Redis and a real tumbleway-server on free loopback ports, each in the test's own temporary
// folder; both can be killed (SIGKILL) and started again on the same data.
#include <httplib.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>

#include <nlohmann/json.hpp>

#include "server/RedisStore.h"

namespace tw::test {

// Binding to port 0 makes the kernel choose a port, which getsockname then reads back. The socket
// is closed before returning, so the port is not reserved and another process can still take it.
inline int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Returns in the parent right after the fork, without waiting for the program to come up. A failed
// exec shows only as the child exiting with 127. Output is appended, so a process restarted on the
// same file keeps the earlier log.
inline pid_t spawn(const std::vector<std::string>& args, const std::string& outFile,
                   const std::vector<std::string>& env = {}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        // putenv stores the pointer itself, not a copy; the strings in env stay alive until exec
        // replaces the process. The parent's environment is untouched.
        for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// Blocks until the child is reaped, so its port and files are released on return. The pid becomes
// -1, which makes a second call do nothing; without the guard, kill with -1 would signal every
// process the user may signal.
inline void stopProcess(pid_t& pid, int sig) {
    if (pid <= 0) return;
    ::kill(pid, sig);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
}

class LiveServer {
public:
    // No rate limit unless the options set one: the tests send from one address.
    explicit LiveServer(std::vector<std::string> serverOptions = {"--rate", "0"}) : options_(std::move(serverOptions)) {
        // A writable array, because mkdtemp replaces the X characters in place.
        char tmpl[] = "/tmp/tw-server-test-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        redisPort_ = freePort();
        port_ = freePort();
        startRedis();
        startServer();
    }
    ~LiveServer() {
        // The processes end before the folder is removed, so none is still writing into it. The
        // error_code overload keeps a failed removal from throwing out of the destructor.
        for (pid_t& v : verifiers_) stopProcess(v, SIGKILL);
        for (pid_t& p : others_) stopProcess(p, SIGKILL);
        stopProcess(server_, SIGKILL);
        stopProcess(redis_, SIGKILL);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    const std::string& dir() const { return dir_; }
    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // The reference lasts only until the next Redis start, which replaces the store object; fetch
    // it again after restartAll.
    server::RedisStore& redis() { return *store_; }
    int redisPort() const { return redisPort_; }
    static std::string redisPassword() { return kPassword; }
    static std::string metricsToken() { return kMetricsToken; }

    void startRedis() {
        // A port found free may be taken by a test running beside this one before Redis binds it: then
        // Redis exits and another port is tried (a restart keeps its port: nothing else took it meanwhile).
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (tryRedis()) return;
            stopProcess(redis_, SIGKILL);
            if (restarts_ == 0) redisPort_ = freePort();
        }
    }
    // Polls up to 200 times with 20 ms pauses, about 4 s plus the time of the pings. On a timeout
    // it returns false with Redis still running, and startRedis kills it before the next attempt.
    bool tryRedis() {
        // With appendfsync always, a write is on disk before Redis acknowledges it, so
        // acknowledged data survives a SIGKILL.
        redis_ = spawn({"redis-server", "--bind", "127.0.0.1", "--port", std::to_string(redisPort_), "--dir", dir_,
                        "--appendonly", "yes", "--appendfsync", "always", "--save", "", "--protected-mode", "yes",
                        "--requirepass", kPassword},
                       dir_ + "/redis.log");
        store_ = std::make_unique<server::RedisStore>("127.0.0.1", redisPort_, kPassword);
        for (int i = 0; i < 200; ++i) {
            if (store_->ping()) return true;
            int status = 0;
            if (::waitpid(redis_, &status, WNOHANG) == redis_) {
                // waitpid has already reaped this child, so its pid must be forgotten: the system
                // may give the number to another process.
                redis_ = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Overwrites the stored pid, so call killServer first when a server is running.
    void startServer() { server_ = spawnServer(port_, options_); }
    // A second server process on the same Redis; answers its port.
    int startAnotherServer(const std::vector<std::string>& options) {
        const int port = freePort();
        others_.push_back(spawnServer(port, options));
        return port;
    }
    void killRedis() {
        stopProcess(redis_, SIGKILL);
        ++restarts_;
    }
    void killServer() { stopProcess(server_, SIGKILL); }

    // A tumbleway-verifier on this Redis; answers its index for killVerifier.
    std::size_t startVerifier(std::vector<std::string> options = {}) {
        std::vector<std::string> args{TW_VERIFIER_BINARY, "--redis", "127.0.0.1:" + std::to_string(redisPort_),
                                      "--name", "v" + std::to_string(verifiers_.size())};
        args.insert(args.end(), options.begin(), options.end());
        verifiers_.push_back(
            spawn(args, dir_ + "/verifier.log", {std::string("TUMBLEWAY_REDIS_PASSWORD=") + kPassword}));
        return verifiers_.size() - 1;
    }
    void killVerifier(std::size_t i) { stopProcess(verifiers_.at(i), SIGKILL); }
    // Servers from startAnotherServer and the verifiers keep running through this; they find Redis
    // again on its unchanged port.
    void restartAll() {
        killServer();
        killRedis();
        startRedis();
        startServer();
    }

private:
    // Waits for a 200 from the health path, up to 300 tries 20 ms apart, and returns the pid even
    // if none came.
    pid_t spawnServer(int port, const std::vector<std::string>& options) {
        std::vector<std::string> args{TW_SERVER_BINARY, "--listen", "127.0.0.1:" + std::to_string(port), "--redis",
                                      "127.0.0.1:" + std::to_string(redisPort_)};
        // The default thread count is added only when the caller gave none, so the option is not
        // passed twice.
        if (std::find(options.begin(), options.end(), "--threads") == options.end()) {
            args.push_back("--threads");
            args.push_back("8");
        }
        args.insert(args.end(), options.begin(), options.end());
        const pid_t pid = spawn(args, dir_ + "/server.log",
                                {std::string("TUMBLEWAY_REDIS_PASSWORD=") + kPassword,
                                 std::string("TUMBLEWAY_METRICS_TOKEN=") + kMetricsToken});
        httplib::Client c("127.0.0.1", port);
        // 0 s plus 200000 µs: each connection attempt gives up after 200 ms.
        c.set_connection_timeout(0, 200000);
        for (int i = 0; i < 300; ++i) {
            if (auto r = c.Get("/v1/health"); r && r->status == 200) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return pid;
    }
    static constexpr const char* kPassword = "test-password-only";
    static constexpr const char* kMetricsToken = "test-metrics-token-only";
    std::vector<pid_t> others_;
    std::vector<pid_t> verifiers_;
    std::vector<std::string> options_;
    std::string dir_;
    int redisPort_ = 0;
    int port_ = 0;
    pid_t redis_ = -1;
    // Raised by killRedis. Above zero, startRedis retries the same port, the one running processes
    // were given.
    int restarts_ = 0;
    pid_t server_ = -1;
    std::unique_ptr<server::RedisStore> store_;
};

// One JSON request: GET, or POST with `body`; `token` as "Authorization: Bearer TOKEN" when not empty.
struct Answer {
    int status = 0; // 0: no answer (connection dropped)
    nlohmann::json body;
    std::string retryAfter;
};

inline Answer call(httplib::Client& c, const std::string& method, const std::string& path, const std::string& body = "",
                   const std::string& token = "") {
    httplib::Headers h;
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    httplib::Result r = method == "GET" ? c.Get(path.c_str(), h) : c.Post(path.c_str(), h, body, "application/json");
    if (!r) return {};
    // With exceptions off, a body that is not JSON becomes a discarded value instead of throwing.
    // A missing Retry-After header gives an empty string.
    return {r->status, nlohmann::json::parse(r->body, nullptr, false), r->get_header_value("Retry-After")};
}

// Records an autopilot run of the game as a replay text (`frames` at `fps` frames a second).
inline std::string recordRun(const std::string& dir, int frames, std::uint32_t seed = 1, int fps = 60) {
    const std::string path =
        dir + "/run-" + std::to_string(frames) + "-" + std::to_string(seed) + "-" + std::to_string(fps) + ".twr";
    const std::string cmd = std::string(TW_BINARY) +
                            " --headless --autopilot --autopilot-scene 1 --store :memory: --frames " +
                            std::to_string(frames) + " --seed " + std::to_string(seed) + " --fps " +
                            std::to_string(fps) + " --record " + path + " > " + dir + "/record.log 2>&1";
    if (std::system(cmd.c_str()) != 0) return {};
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace tw::test
