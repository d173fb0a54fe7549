// tumbleway-verifier: checks the runs players post, as many processes on as many machines as needed, all
// reading the one run queue in Redis (docs/server.md).
#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <unistd.h>

#include "app/ContentPaths.h"
#include "platform/core/Errors.h"
#include "server/ReplayVerifier.h"
#include "server/VerifierPool.h"

namespace {

// Set by the signal handler and handed to the pool's run, which is how a signal reaches the
// working loop. It is atomic because the handler can interrupt any thread at any point.
std::atomic<bool> stopping{false};

// Only stores the flag, since little else is allowed inside a signal handler; the orderly end
// happens in main once the pool's run returns.
extern "C" void onStop(int) { stopping.store(true); }

} // namespace

// Settles everything that can be wrong at start-up before the pool exists: options, addresses,
// content files, then signals. Exit code 2 means a bad address or bad data, 1 another exception, 0
// a pool that returned from its run.
int main(int argc, char** argv) {
    CLI::App app{"Tumbleway run verifier"};
    std::string redis = "127.0.0.1:6379", scenePath, settingsPath;
    std::vector<std::string> sentinels;
    tw::server::VerifierPool::Options options;
    // One check at a time unless told: the machine's cores are shared by whatever else runs there (other
    // verifiers, the server, Redis), which only the one starting them knows (docs/server.md).
    options.jobs = 1;
    // The CPU default is read from the verifier's own limits, so the two cannot drift apart.
    double cpuSeconds = tw::server::ReplayVerifier::Limits{}.cpuSeconds, claimIdleSeconds = 60;
    app.add_option("--redis", redis, "HOST:PORT of Redis (without --sentinel)");
    app.add_option("--sentinel", sentinels, "HOST:PORT of a Sentinel that names the master (repeat for each)");
    app.add_option("--master-name", options.redis.masterName, "The master's name in Sentinel");
    app.add_option("--wait-replicas", options.redis.waitReplicas, "Replicas an outcome must reach (WAIT)");
    app.add_option("--scene", scenePath, "The game's scene file runs are played on");
    app.add_option("--settings", settingsPath, "The game's settings file");
    app.add_option("--jobs", options.jobs, "Runs checked at once")->check(CLI::Range(1, 256));
    app.add_option("--cpu-seconds", cpuSeconds, "CPU time one check may take")->check(CLI::PositiveNumber);
    app.add_option("--claim-idle-seconds", claimIdleSeconds,
                   "A run checked this long by a verifier that went silent is taken over")
        ->check(CLI::PositiveNumber);
    app.add_option("--name", options.name, "This verifier's consumer name (default host-pid)");
    // Returns from main itself on a parse error or --help, so the code below sees only checked
    // values.
    CLI11_PARSE(app, argc, argv);

    // Parsed even when sentinels are given, so a malformed --redis stops the start either way.
    if (!tw::server::parseAddress(redis, options.redis.fixed)) {
        std::cerr << "tumbleway-verifier: --redis takes HOST:PORT\n";
        return 2;
    }
    for (const auto& s : sentinels) {
        tw::server::RedisAddress a;
        if (!tw::server::parseAddress(s, a)) {
            std::cerr << "tumbleway-verifier: --sentinel takes HOST:PORT, not '" << s << "'\n";
            return 2;
        }
        options.redis.sentinels.push_back(a);
    }
    // The initialiser zero-fills the array and the call is given one byte less than its size, so
    // even a cut-off host name stays terminated. The process id keeps several verifiers on one
    // host apart.
    if (options.name.empty()) {
        char host[256] = "verifier";
        ::gethostname(host, sizeof host - 1);
        options.name = std::string(host) + "-" + std::to_string(::getpid());
    }
    // Seconds may be fractional: 1.5 becomes 1500 ms.
    options.claimIdleMs = static_cast<std::int64_t>(claimIdleSeconds * 1000);
    try {
        if (scenePath.empty()) scenePath = tw::findContentFile("content/scenes/main.json");
        if (settingsPath.empty()) settingsPath = tw::findContentFile("content/settings.json");
        tw::server::ReplayVerifier::Limits limits;
        limits.cpuSeconds = cpuSeconds;
        // Declared before the pool, so it is destroyed after it.
        const tw::server::ReplayVerifier verifier(scenePath, settingsPath, limits);
        // The password comes from the environment, never the command line (which every local user can read).
        const char* password = std::getenv("TUMBLEWAY_REDIS_PASSWORD");
        // An unset variable gives a null pointer, which must not be assigned to a std::string.
        options.redisPassword = password ? password : "";
        std::signal(SIGTERM, onStop);
        std::signal(SIGINT, onStop);
        // Without this, writing to a connection the other end has closed would kill the process
        // instead of returning an error.
        std::signal(SIGPIPE, SIG_IGN);
        tw::server::VerifierPool pool(verifier, options);
        std::cout << "tumbleway-verifier: " << options.jobs << " jobs on "
                  << (sentinels.empty() ? "redis " + redis : "master '" + options.redis.masterName + "' by sentinel")
                  << std::endl;
        pool.run(stopping);
        return 0;
    } catch (const tw::DataError& e) {
        std::cerr << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "tumbleway-verifier: error: " << e.what() << "\n";
        return 1;
    }
}
