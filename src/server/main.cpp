// tumbleway-server: the game-services server (players, leaderboards, achievements) on Redis.
#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <sys/resource.h>
#include <thread>

#include "app/ContentPaths.h"
#include "platform/core/Errors.h"
#include "platform/core/RunStep.h"
#include "platform/data/Settings.h"
#include "platform/replay/ReplayFile.h"
#include "server/Api.h"
#include "server/CheckStats.h"
#include "server/Metrics.h"
#include "server/RedisStore.h"
#include "server/ReplayVerifier.h"
#include "server/RunQueue.h"
#include "server/http/EventFront.h"
#include "server/http/Router.h"

namespace {

// A signal handler gets nothing but the signal's number, so it reaches the server through this
// pointer. Null except around run().
tw::server::http::EventFront* running = nullptr;

extern "C" void onStop(int) {
    if (running) running->stop();
}

// Every open connection is a descriptor: take all the system allows this process.
void raiseDescriptorLimit() {
    // Raises the soft limit to the hard one, which a process may do without privileges. A failure
    // is ignored and the server goes on with the limit it had.
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return;
    lim.rlim_cur = lim.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &lim);
}

} // namespace

// Options are read first, then checked and converted, then the objects are built in the order they
// depend on each other. Returns 0 after a stop, 2 for a bad option value found here or a
// DataError, and 1 for a failed bind or another exception; the option parser has exit codes of its
// own.
int main(int argc, char** argv) {
    using namespace tw::server;
    CLI::App app{"Tumbleway game-services server"};
    std::string listen = "127.0.0.1:8787", redis = "127.0.0.1:6379", scenePath, settingsPath;
    std::vector<std::string> sentinels;
    RedisTarget target;
    http::FrontConfig front;
    // hardware_concurrency() may answer 0 when the count is unknown, and the floor of 8 covers
    // that. With 16 hardware threads the default is 32.
    front.workers = static_cast<int>(std::max(8u, 2 * std::thread::hardware_concurrency()));
    ApiConfig config;
    app.add_option("--listen", listen, "HOST:PORT to serve on");
    app.add_option("--redis", redis, "HOST:PORT of Redis (without --sentinel)");
    app.add_option("--sentinel", sentinels, "HOST:PORT of a Sentinel that names the master (repeat for each)");
    app.add_option("--master-name", target.masterName, "The master's name in Sentinel");
    app.add_option("--wait-replicas", target.waitReplicas, "Replicas an acknowledged write must reach (WAIT)");
    app.add_option("--wait-ms", target.waitMs, "How long a write waits for them before it fails (503)");
    app.add_flag("--replica-reads", target.replicaReads, "Board reads on a replica");
    app.add_option("--scene", scenePath, "The game's scene file replays are played on");
    app.add_option("--settings", settingsPath, "The game's settings file (leaderboard and achievement ids)");
    app.add_option("--threads", front.workers, "Worker threads that run requests")->check(CLI::Range(1, 256));
    app.add_option("--queue", front.queueLimit, "Requests waiting for a worker before 503");
    app.add_option("--max-connections", front.maxConnections, "Connections open at once before 503");
    app.add_option("--head-timeout-ms", front.headTimeoutMs, "Time a request's head may take to arrive");
    app.add_option("--body-timeout-ms", front.bodyTimeoutMs, "Time a request's body may take to arrive");
    app.add_option("--idle-timeout-ms", front.idleTimeoutMs, "Time a kept-alive connection may sit idle");
    app.add_option("--rate", config.ratePerSecond, "Requests a second per client address and per player (0: none)");
    app.add_option("--burst", config.rateBurst, "Requests a client address may send at once");
    app.add_option("--check-frames-per-second", config.runs.checkFramesPerSecond,
                   "Frames of checking a player's budget gets back a second (0: no budget)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--check-budget-frames", config.runs.checkBudgetFrames,
                   "Frames of checking a player's runs may ask for at once")
        ->check(CLI::PositiveNumber);
    app.add_option("--max-queue", config.runs.maxQueue, "Runs waiting for a verifier before posts get 503")
        ->check(CLI::PositiveNumber);
    // A double, so that parts of an hour can be given; it becomes whole milliseconds further down.
    double ticketHours = 24;
    app.add_option("--ticket-hours", ticketHours, "Hours within which a run ticket may be posted")
        ->check(CLI::PositiveNumber);
    app.add_option("--clock-slack-seconds", config.runs.limits.clockSlackSeconds,
                   "Seconds a run's game time may pass the real time since its ticket, beyond 2 %");
    app.add_option("--trusted-proxy", config.trustedProxies,
                   "Address of a proxy whose X-Forwarded-For names the client (repeat for each)");
    // Collected as plain text here and checked as a whole once parsing is done, when the policy is
    // built from it.
    std::vector<std::string> origins;
    app.add_option("--allow-origin", origins,
                   "Origin (http://HOST:PORT) of a page that may call the server from a browser (repeat for each)");
    int topMaxAgeMs = 250;
    app.add_option("--top-max-age-ms", topMaxAgeMs,
                   "How old a board's top may be when answered from memory (0: every read asks Redis)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--proxy-protocol-from", front.proxyProtocolFrom,
                   "Address of a TCP balancer whose connections start with a PROXY line naming the client "
                   "(repeat for each; not also a --trusted-proxy)");
    // Returns from main by itself on a bad option, and also after printing --help.
    CLI11_PARSE(app, argc, argv);
    http::CorsPolicy cors;
    try {
        // The constructor throws for an origin it does not accept. It has a try block of its own
        // so that the message can name the option at fault.
        cors = http::CorsPolicy(origins);
    } catch (const std::invalid_argument& e) {
        std::cerr << "tumbleway-server: --allow-origin: " << e.what() << "\n";
        return 2;
    }

    config.topMaxAge = std::chrono::milliseconds(topMaxAgeMs);
    RedisAddress at;
    // --redis is parsed even when sentinels are given, so a malformed value stops the start in
    // that case too.
    if (!parseAddress(listen, at) || !parseAddress(redis, target.fixed)) {
        std::cerr << "tumbleway-server: --listen and --redis take HOST:PORT\n";
        return 2;
    }
    front.host = at.host;
    front.port = at.port;
    for (const auto& s : sentinels) {
        RedisAddress a;
        if (!parseAddress(s, a)) {
            std::cerr << "tumbleway-server: --sentinel takes HOST:PORT, not '" << s << "'\n";
            return 2;
        }
        // With at least one entry here the pool asks the sentinels and leaves the fixed address
        // alone.
        target.sentinels.push_back(a);
    }
    try {
        // The content files are searched for only when no path was given, so an explicit path is
        // taken as it stands.
        if (scenePath.empty()) scenePath = tw::findContentFile("content/scenes/main.json");
        if (settingsPath.empty()) settingsPath = tw::findContentFile("content/settings.json");
        const tw::Settings settings = tw::Settings::fromFile(settingsPath);
        // The prefix of the key decides which set an entry joins, but it is the value that goes
        // in. A key "leaderboard_x" with the value "abc" adds "abc" to the leaderboards; entries
        // that are not strings or have another prefix are passed over.
        for (const auto& [key, value] : settings.root().at("ids").items()) {
            if (!value.is_string()) continue;
            if (key.rfind("leaderboard_", 0) == 0) config.leaderboards.insert(value.get<std::string>());
            if (key.rfind("achievement_", 0) == 0) config.achievements.insert(value.get<std::string>());
        }
        ReplayVerifier verifier(scenePath, settingsPath);
        config.runs.limits.frameSeconds = tw::kRunFrameSeconds;
        // Hours to milliseconds: 24 gives 86,400,000 and 0.5 gives 1,800,000.
        config.runs.limits.ticketLifetimeMs = static_cast<std::int64_t>(ticketHours * 3600 * 1000);
        // The password comes from the environment, never the command line (which every local user can read).
        const char* password = std::getenv("TUMBLEWAY_REDIS_PASSWORD");
        // Sentinels take the same password as Redis.
        RedisStore store(target, password ? password : "");
        // An unset variable leaves the token at its default; a variable set to nothing makes it an
        // empty string.
        if (const char* token = std::getenv("TUMBLEWAY_METRICS_TOKEN")) config.metricsToken = token;
        Metrics metrics;
        // Everything in `config` has to be filled in by now. Store, verifier and metrics are
        // declared earlier, so they are destroyed after the Api.
        Api api(store, verifier, metrics, config);
        http::Router router;
        api.install(router);
        // `cors` is moved from here and must not be used again. This comes before run(), so the
        // first request already meets the policy.
        router.setCors(std::move(cors));

        raiseDescriptorLimit();
        // Declared after the router and the metrics it works with, so that it is destroyed before
        // them.
        http::EventFront server(
            front, router, [&metrics](std::string_view route, int status) { metrics.countRequest(route, status); });
        if (!server.bind()) {
            std::cerr << "tumbleway-server: cannot listen on " << listen << "\n";
            return 1;
        }
        // The callbacks from here on hold references to `server`, `store` and `checks`. Two of
        // these are declared after `metrics` and die before it, so nothing may render the metrics
        // once main starts to unwind.
        metrics.add("tumbleway_request_queue_depth", "gauge", "Requests read whole, waiting for a worker.",
                    [&server] { return static_cast<double>(server.queueDepth()); });
        metrics.add("tumbleway_open_connections", "gauge", "Client connections open.",
                    [&server] { return static_cast<double>(server.openConnections()); });
        metrics.add("tumbleway_redis_errors_total", "counter", "Redis errors met by this process, retried ones too.",
                    [&store] { return static_cast<double>(store.pool().errors()); });
        metrics.add("tumbleway_run_queue_depth", "gauge", "Runs posted and not yet checked by a verifier.", [&store] {
            try {
                // Asks Redis each time the gauge is read. A storage error gives -1, which cannot
                // be mistaken for an empty queue and leaves the other metrics readable.
                return static_cast<double>(RunQueue(store.pool()).depth());
            } catch (const StorageError&) {
                return -1.0;
            }
        });
        CheckStats checks(store.pool());
        metrics.addText([&checks] { return checks.render(); });

        // Set before the handlers are installed, so that a signal arriving right after them finds
        // a server to stop.
        running = &server;
        std::signal(SIGTERM, onStop);
        std::signal(SIGINT, onStop);
        // Writing to a connection the client has closed would otherwise end the whole process;
        // ignored, the write fails with EPIPE instead.
        std::signal(SIGPIPE, SIG_IGN);
        // std::endl flushes, so the line shows up even through a pipe before run() takes over this
        // thread.
        std::cout << "tumbleway-server: serving " << listen << " ("
                  << (target.sentinels.empty() ? "redis " + redis : "master '" + target.masterName + "' by sentinel")
                  << ", scene " << tw::digestText(verifier.sceneDigest()) << ")" << std::endl;
        server.run();
        // Cleared while the server still exists, so that a late signal does not call stop() on a
        // destroyed object.
        running = nullptr;
        return 0;
    } catch (const tw::DataError& e) {
        std::cerr << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "tumbleway-server: error: " << e.what() << "\n";
        return 1;
    }
}
