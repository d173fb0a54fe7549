// Checks a second with 1, 2, 4 and 8 verifier processes on one Redis: the same queue of posted runs (an
// autopilot run of 25 s, 1,500 frames) drained by each pool, and the time from the first post to the
// last outcome. bench_verifiers [--runs-per-verifier N] [--frames F] [--jobs J]
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/server/LiveServer.h"
#include "platform/replay/ReplayFile.h"
#include "server/RunQueue.h"
#include "server/RunsApi.h"

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Measures how check throughput grows with the number of verifier processes. It signs up one
// player, records one replay, then for each pool size fills the queue through the HTTP API before
// any verifier of that round starts, so the pools face a ready backlog. Outcomes are read straight
// from the queue in Redis, not over HTTP. The exit code is 0 when every run of every round was
// kept, 1 on a setup failure or a run not kept, and 2 for an unknown option.
int main(int argc, char** argv) {
    int perVerifier = 20, frames = 1500, jobs = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Steps past the value so that the loop doesn't take it for an option; a missing or
        // non-numeric value gives 0.
        auto next = [&] { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
        if (a == "--runs-per-verifier") perVerifier = next();
        else if (a == "--frames") frames = next();
        else if (a == "--jobs") jobs = next();
        else {
            std::fprintf(stderr, "bench_verifiers: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    tw::test::LiveServer s(
        {"--rate", "0", "--check-frames-per-second", "0", "--clock-slack-seconds", "1000000", "--max-queue", "100000"});
    httplib::Client c("127.0.0.1", s.port());
    auto r = c.Post("/v1/players", json{{"name", "bench"}}.dump(), "application/json");
    if (!r || r->status != 201) {
        std::fprintf(stderr, "bench_verifiers: no server\n");
        return 1;
    }
    const json me = json::parse(r->body);
    const std::string player = me["player"], token = me["token"];
    const httplib::Headers auth{{"Authorization", "Bearer " + token}};
    // One run played with seed 7; every ticket here names that seed, so the one replay serves them all.
    constexpr std::uint32_t kSeed = 7;
    tw::Replay run = tw::readReplay("run", tw::test::recordRun(s.dir(), frames, kSeed));
    tw::server::RunQueue queue(s.redis().pool());
    std::printf("bench_verifiers: runs of %d frames, %d job(s) a verifier, %u cores (shared with whatever else "
                "runs)\n",
                frames, jobs, std::thread::hardware_concurrency());
    std::printf("%10s %6s %10s %10s %12s\n", "verifiers", "runs", "seconds", "checks/s", "vs 1");
    double one = 0;
    bool ok = true;
    // The pool of 1 must come first, since its rate is the base of the last column.
    for (int m : {1, 2, 4, 8}) {
        // The work grows with the pool: at the default 20, the rounds post 20, 40, 80 and 160
        // runs.
        const int count = perVerifier * m;
        std::vector<std::string> ids;
        for (int i = 0; i < count; ++i) {
            // Each post gets its own ticket, whose id is also the key its outcome is looked up by
            // below.
            run.ticket = queue.issueTicket(player, kSeed, tw::server::nowMs(), 3600000);
            run.player = player;
            auto p = c.Post(
                "/v1/runs", auth,
                json{{"leaderboard", "CgkI_tumbleway_lb_bouncer"}, {"score", 1}, {"replay", tw::writeReplay(run)}}
                    .dump(),
                "application/json");
            if (!p || p->status != 202) {
                std::fprintf(stderr, "bench_verifiers: post refused: %s\n", p ? p->body.c_str() : "no answer");
                return 1;
            }
            ids.push_back(run.ticket);
        }
        // The clock starts after the last post, so posting isn't counted but starting the
        // verifiers is.
        const auto t0 = Clock::now();
        std::vector<std::size_t> pool;
        for (int v = 0; v < m; ++v) pool.push_back(s.startVerifier({"--jobs", std::to_string(jobs)}));
        std::size_t left = ids.size();
        // Any state but pending ends the wait for a run, refused included; after ten minutes the
        // round is reported with what is done.
        while (left > 0 && Clock::now() - t0 < std::chrono::minutes(10)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            left = 0;
            for (const auto& id : ids) left += queue.status(id)->state == "pending";
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        // This pool must be gone before the next round posts, or it would drain that queue too.
        for (std::size_t v : pool) s.killVerifier(v);
        std::size_t kept = 0;
        for (const auto& id : ids) kept += queue.status(id)->state == "kept";
        // One round with a run refused or still pending makes the whole bench fail, though later
        // rounds still run.
        ok = ok && kept == ids.size();
        const double rate = count / seconds;
        if (m == 1) one = rate;
        std::printf("%10d %6d %10.2f %10.1f %11.2fx%s\n", m, count, seconds, rate, rate / one,
                    kept == ids.size() ? "" : "  (some not kept)");
    }
    return ok ? 0 : 1;
}
