// Honest and hostile posting against the players' check budget, through a real server and Redis, with
// time compressed: the budget's rate is multiplied by the same factor the posting is sped up by, so what
// is refused is what the default budget refuses in real time. Each row: what was posted, what was
// refused (429), and the verifier CPU the accepted runs cost at the measured check speed.
// bench_check_budget [--frames-per-cpu-second F]
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "../tests/server/LiveServer.h"
#include "platform/replay/ReplayFile.h"
#include "server/RunQueue.h"
#include "server/RunsApi.h"

using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::int64_t kHour = 3600 * 60; // frames at 60 a second

struct Scenario {
    const char* what;
    double speedUp;               // real seconds played per second of the bench
    double hours;                 // how long the player goes on
    double firstAt;               // hours: the first post
    double everySeconds;          // of play, between posts (0: as fast as the server answers)
    std::int64_t frames;          // each run's
    std::int64_t firstFrames = 0; // the first run's, when it differs
};

} // namespace

int main(int argc, char** argv) {
    double checkSpeed = 198000; // frames a verifier checks in a CPU second (the ten-hour run's check)
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--frames-per-cpu-second" && i + 1 < argc) checkSpeed = std::atof(argv[++i]);
        else {
            std::fprintf(stderr, "bench_check_budget: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    const tw::server::RunsConfig defaults;
    const std::vector<Scenario> table = {
        {"an hour's run every hour", 3600, 24, 1, 3600, kHour},
        {"a twelve-hour run, then an hour's run every hour", 3600, 24, 12, 3600, kHour, tw::server::kMaxRunFrames},
        {"a 20 s run every 25 s", 720, 6, 0, 25, 20 * 60},
        {"a 3 s run every 5 s (instant losses, no pause)", 720, 2, 0, 5, 3 * 60},
        {"cheater: twelve-hour runs back to back, many tickets", 3600, 24, 0, 0, tw::server::kMaxRunFrames},
    };
    std::printf("bench_check_budget: budget %.0f frames a player, back at %.0f a second; a run costs its frames + "
                "%lld; check speed %.0f frames per CPU second\n",
                defaults.checkBudgetFrames, defaults.checkFramesPerSecond,
                static_cast<long long>(tw::server::kCheckBootFrames), checkSpeed);
    std::printf("%-52s %7s %7s %7s %13s %12s %9s\n", "player", "hours", "posts", "refused", "frames kept",
                "check CPU s", "CPU/hour");
    bool honest = true;
    for (const Scenario& sc : table) {
        tw::test::LiveServer s({"--rate", "0", "--clock-slack-seconds", "10", "--max-queue", "100000000",
                                "--check-frames-per-second",
                                std::to_string(defaults.checkFramesPerSecond * sc.speedUp)});
        httplib::Client c("127.0.0.1", s.port());
        auto r = c.Post("/v1/players", json{{"name", "bench"}}.dump(), "application/json");
        if (!r || r->status != 201) {
            std::fprintf(stderr, "bench_check_budget: no server\n");
            return 1;
        }
        const json me = json::parse(r->body);
        const std::string player = me["player"], token = me["token"];
        const httplib::Headers auth{{"Authorization", "Bearer " + token}};
        constexpr std::uint32_t kSeed = 7;
        const tw::Replay recorded = tw::readReplay("run", tw::test::recordRun(s.dir(), 60, kSeed));
        tw::server::RunQueue queue(s.redis().pool());
        // A run of `frames`: the recorded one with its last frame repeated (the budget reads the length only).
        auto runOf = [&](std::int64_t frames) {
            tw::Replay run = recorded;
            run.frames.back().repeat += frames - run.frameCount();
            run.player = player;
            return run;
        };
        const double end = sc.hours * 3600;
        const auto t0 = Clock::now();
        int posts = 0, refused = 0, accepted = 0;
        std::int64_t kept = 0;
        double late = 0;
        for (double at = sc.firstAt * 3600; at <= end; at += sc.everySeconds) {
            const double wall = at / sc.speedUp;
            const double now = std::chrono::duration<double>(Clock::now() - t0).count();
            if (wall > now) std::this_thread::sleep_for(std::chrono::duration<double>(wall - now));
            else if (sc.everySeconds > 0) late = std::max(late, now - wall);
            if (sc.everySeconds == 0) {
                at = std::chrono::duration<double>(Clock::now() - t0).count() * sc.speedUp;
                if (at > end) break;
            }
            const std::int64_t frames = posts == 0 && sc.firstFrames ? sc.firstFrames : sc.frames;
            tw::Replay run = runOf(frames);
            // The ticket was issued when the run began (the bench's clock is compressed, the server's is not).
            run.ticket = queue.issueTicket(player, kSeed, tw::server::nowMs() - frames * 1000 / 60, 3600000);
            auto p = c.Post(
                "/v1/runs", auth,
                json{{"leaderboard", "CgkI_tumbleway_lb_bouncer"}, {"score", 0}, {"replay", tw::writeReplay(run)}}
                    .dump(),
                "application/json");
            ++posts;
            if (p && p->status == 202) {
                kept += frames;
                ++accepted;
            } else if (p && p->status == 429) ++refused;
            else {
                std::fprintf(stderr, "bench_check_budget: %s: %d %s\n", sc.what, p ? p->status : 0,
                             p ? p->body.c_str() : "no answer");
                return 1;
            }
        }
        const double cpu = static_cast<double>(kept + accepted * tw::server::kCheckBootFrames) / checkSpeed;
        std::printf("%-52s %7.1f %7d %7d %13lld %12.1f %9.2f%s\n", sc.what, sc.hours, posts, refused,
                    static_cast<long long>(kept), cpu, cpu / sc.hours,
                    late > 1 ? "  (behind schedule: posts came bunched, harder on the budget)" : "");
        if (sc.everySeconds > 0 && refused > 0) honest = false;
    }
    return honest ? 0 : 1;
}
