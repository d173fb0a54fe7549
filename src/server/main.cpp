// tumbleway-server: the game-services server (players, leaderboards, achievements) on Redis.
#include <httplib.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "app/ContentPaths.h"
#include "platform/core/Errors.h"
#include "platform/data/Settings.h"
#include "platform/replay/ReplayFile.h"
#include "server/Api.h"
#include "server/RedisStore.h"
#include "server/ReplayVerifier.h"
#include "server/http/Router.h"

namespace {

httplib::Server* running = nullptr;

extern "C" void onStop(int) {
    if (running) running->stop();
}

bool splitAddress(const std::string& text, std::string& host, int& port) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = text.substr(0, colon);
    try {
        std::size_t used = 0;
        port = std::stoi(text.substr(colon + 1), &used);
        return used == text.size() - colon - 1 && port > 0 && port < 65536;
    } catch (const std::exception&) {
        return false;
    }
}

// Hands every request the library reads to the route table.
void forwardAll(httplib::Server& server, const tw::server::http::Router& router) {
    auto forward = [&router](const httplib::Request& in, httplib::Response& out) {
        tw::server::http::Request req;
        req.method = in.method;
        req.target = in.target;
        for (const auto& [k, v] : in.headers) req.headers.emplace_back(k, v);
        req.body = in.body;
        req.peer = in.remote_addr;
        tw::server::http::Response res;
        router.dispatch(req, res);
        out.status = res.status;
        for (const auto& [k, v] : res.headers) out.set_header(k, v);
        out.set_content(res.body, res.contentType);
    };
    server.Get(".*", forward);
    server.Post(".*", forward);
    server.Put(".*", forward);
    server.Delete(".*", forward);
    server.Patch(".*", forward);
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        tw::server::http::Response out;
        out.error(res.status, res.status == 413 ? "body over this route's limit" : "bad request");
        res.set_content(out.body, out.contentType);
    });
    server.set_payload_max_length(router.largestBody() + 64 * 1024);
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Tumbleway game-services server"};
    std::string listen = "127.0.0.1:8787", redis = "127.0.0.1:6379", scenePath, settingsPath;
    int threads = static_cast<int>(std::max(4u, std::thread::hardware_concurrency()));
    tw::server::ApiConfig config;
    app.add_option("--listen", listen, "HOST:PORT to serve on");
    app.add_option("--redis", redis, "HOST:PORT of Redis");
    app.add_option("--scene", scenePath, "The game's scene file replays are played on");
    app.add_option("--settings", settingsPath, "The game's settings file (leaderboard and achievement ids)");
    app.add_option("--threads", threads, "Request threads")->check(CLI::Range(1, 256));
    app.add_option("--rate", config.ratePerSecond, "Requests a second per client address (0: no limit)");
    app.add_option("--burst", config.rateBurst, "Requests a client address may send at once");
    app.add_option("--verifies-per-minute", config.verifiesPerMinute, "Replays checked per player a minute");
    CLI11_PARSE(app, argc, argv);

    std::string host, redisHost;
    int port = 0, redisPort = 0;
    if (!splitAddress(listen, host, port) || !splitAddress(redis, redisHost, redisPort)) {
        std::cerr << "tumbleway-server: --listen and --redis take HOST:PORT\n";
        return 2;
    }
    try {
        if (scenePath.empty()) scenePath = tw::findContentFile("content/scenes/main.json");
        if (settingsPath.empty()) settingsPath = tw::findContentFile("content/settings.json");
        const tw::Settings settings = tw::Settings::fromFile(settingsPath);
        for (const auto& [key, value] : settings.root().at("ids").items()) {
            if (!value.is_string()) continue;
            if (key.rfind("leaderboard_", 0) == 0) config.leaderboards.insert(value.get<std::string>());
            if (key.rfind("achievement_", 0) == 0) config.achievements.insert(value.get<std::string>());
        }
        tw::server::ReplayVerifier verifier(scenePath, settingsPath);
        // The password comes from the environment, never the command line (which every local user can read).
        const char* password = std::getenv("TUMBLEWAY_REDIS_PASSWORD");
        tw::server::RedisStore store(redisHost, redisPort, password ? password : "");
        tw::server::Api api(store, verifier, config);

        httplib::Server server;
        server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
        server.set_tcp_nodelay(true); // headers and body go out as two writes: no waiting on the peer's ack
        server.set_keep_alive_max_count(100000);
        server.set_keep_alive_timeout(10);
        server.set_read_timeout(10);
        server.set_write_timeout(10);
        tw::server::http::Router router;
        api.install(router);
        forwardAll(server, router);
        if (!server.bind_to_port(host, port)) {
            std::cerr << "tumbleway-server: cannot listen on " << listen << "\n";
            return 1;
        }
        running = &server;
        std::signal(SIGTERM, onStop);
        std::signal(SIGINT, onStop);
        std::signal(SIGPIPE, SIG_IGN);
        std::cout << "tumbleway-server: serving " << listen << " (redis " << redis << ", scene "
                  << tw::digestText(verifier.sceneDigest()) << ")" << std::endl;
        server.listen_after_bind();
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
