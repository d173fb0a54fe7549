// Load and fault driver for tumbleway-server on loopback. Starts its own Redis, server and verifier in a
// temporary folder, fills one leaderboard with a million players, then measures, each phase bounded in
// count and time:
//   posts   run tickets at a set rate (the write every run makes at its start)
//   reads   top-10 and rank reads at a set rate
//   verify  runs with a real replay, posted, queued and checked by a verifier (post to outcome)
//   fault   sign-ups and runs under load while Redis is SIGKILLed and restarted: every acknowledged
//           write must be there afterwards, every run acknowledged checked
// and prints the figures. bench_server_load [--seconds S] [--read-seconds S] [--players N]
//   [--post-rate R] [--read-rate R] [--quick]
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>

#include "../tests/server/LiveServer.h"
#include "platform/replay/ReplayFile.h"
#include "server/ReplayVerifier.h"
#include "server/RunQueue.h"
#include "server/RunsApi.h"

using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// The one board of the whole bench: seeded with the players, read by the reads phase and named in
// each run posted to /v1/runs.
const std::string kBoard = "CgkI_tumbleway_lb_bouncer";

// Arguments are applied from left to right, so --quick overwrites a --seconds, --read-seconds or
// --players given before it, and one given after it wins. The two rates are not touched by
// --quick.
struct Options {
    double seconds = 60;
    double readSeconds = 20;
    int players = 1000000;
    double postRate = 2000;
    double readRate = 10000;
};

// The tally of one phase. Each request adds one to sent, one to either ok or failed, and one time
// to ms, so failed requests weigh in the percentiles too.
struct Figures {
    std::size_t sent = 0, ok = 0, failed = 0;
    double elapsed = 0;
    std::vector<double> ms;
    void print(const char* what) {
        std::sort(ms.begin(), ms.end());
        // Picks the sample at index p * size of the sorted times, cut to a whole number and held
        // to the last one. For the 20 runs of the verify phase p50 is index 10 and p99 is index 19
        // (19.8 cut), which is also the maximum.
        auto q = [&](double p) {
            return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, static_cast<std::size_t>(p * ms.size()))];
        };
        std::printf(
            "%-8s %8zu requests in %5.1f s = %8.0f/s  ok %zu  failed %zu  p50 %.2f ms  p99 %.2f ms  max %.2f ms\n",
            what, sent, elapsed, sent / std::max(elapsed, 1e-9), ok, failed, q(0.5), q(0.99),
            ms.empty() ? 0.0 : ms.back());
    }
};

// Runs `threads` clients, each sending at rate/threads a second on a fixed schedule (a late request
// goes at once), for at most `seconds` and `maxCount` requests in all.
template <class Send>
Figures paced(int port, int threads, double rate, double seconds, std::size_t maxCount, Send send) {
    // Each thread counts into its own Figures and adds them here once, when it is done, so the
    // clients do not wait for each other's lock while they are being timed.
    Figures all;
    std::mutex m;
    // The schedule begins a little ahead of now, which leaves time to create the threads before
    // the first request is due.
    const auto start = Clock::now() + std::chrono::milliseconds(100);
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // With the default posts, 2000/s for 60 s, maxCount is 132,000 and a thread may send 4,125.
    // Its interval is 32 / 2000 s = 16 ms, so 60 s hold 3,750 sends and the time runs out before
    // the count.
    const std::size_t perThread = maxCount / static_cast<std::size_t>(threads);
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(threads / rate));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            httplib::Client c("127.0.0.1", port);
            c.set_keep_alive(true);
            c.set_tcp_nodelay(true);
            c.set_read_timeout(10);
            // A fixed seed for each thread: the threads pick different players, and a second run
            // of the bench draws the same sequences.
            std::mt19937_64 rng(static_cast<std::uint64_t>(t) * 7919 + 1);
            Figures f;
            f.ms.reserve(perThread);
            // The starts are spread over one interval, so the threads do not send in bursts: with
            // 32 threads and 16 ms, thread 1 begins 0.5 ms after thread 0.
            auto next = start + interval * t / threads;
            // The next due time is counted from the last due time, not from the answer. After a
            // slow answer sleep_until returns at once until the thread has caught up, which holds
            // the set rate.
            for (std::size_t i = 0; i < perThread; ++i, next += interval) {
                if (next >= end) break;
                std::this_thread::sleep_until(next);
                const auto t0 = Clock::now();
                const bool ok = send(c, rng);
                f.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                ++f.sent;
                ++(ok ? f.ok : f.failed);
            }
            std::lock_guard lock(m);
            all.sent += f.sent;
            all.ok += f.ok;
            all.failed += f.failed;
            all.ms.insert(all.ms.end(), f.ms.begin(), f.ms.end());
        });
    }
    for (auto& p : pool) p.join();
    all.elapsed = std::chrono::duration<double>(std::min(Clock::now(), end) - start).count();
    return all;
}

// Gives 32 hex digits: a fixed upper half and i as the lower half, so different i give different
// ids. For i = 255 the result is 000000000000be4c00000000000000ff.
std::string hexId(std::uint64_t i) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%016llx%016llx", 0xbe4cull, static_cast<unsigned long long>(i));
    return buf;
}

httplib::Headers bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

} // namespace

// The phases lean on each other in this order: the sign-ups supply the tokens for posts, reads and
// verify, and the fault phase comes last because it kills the store the others use. Returns 2 for
// an unknown option, 1 for a failed sign-up, phase or exception-free check, 0 when all passed.
int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i past the value it takes, so the loop does not read that value as an option. A
        // missing value, or text that is no number, reads as 0.
        auto next = [&] { return i + 1 < argc ? std::atof(argv[++i]) : 0.0; };
        if (a == "--seconds") o.seconds = next();
        else if (a == "--read-seconds") o.readSeconds = next();
        else if (a == "--players") o.players = static_cast<int>(next());
        else if (a == "--post-rate") o.postRate = next();
        else if (a == "--read-rate") o.readRate = next();
        else if (a == "--quick") {
            o.seconds = 5;
            o.readSeconds = 5;
            o.players = 100000;
        } else {
            std::fprintf(stderr, "bench_server_load: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    std::printf("bench_server_load: %d players, posts %.0f/s for %.0f s, reads %.0f/s for %.0f s, %u cores\n",
                o.players, o.postRate, o.seconds, o.readRate, o.readSeconds, std::thread::hardware_concurrency());
    tw::test::LiveServer s({"--rate", "0", "--check-frames-per-second", "0", "--threads", "96", "--clock-slack-seconds",
                            "1000000", "--max-queue", "1000000"});
    s.startVerifier({"--jobs", "4"});
    // Good until the first killRedis() below: startRedis() makes a new store, so later code asks
    // s.redis() again and does not use this reference.
    auto& redis = s.redis();

    // A million players on the board.
    auto t0 = Clock::now();
    // The fixed seed gives the players the same scores in each run of the bench, all below
    // 1,000,000.
    std::mt19937_64 rng(1);
    std::vector<std::tuple<std::string, std::string, std::int64_t>> rows;
    // Bounds the memory held in rows. With 250,000 players the loop seeds 100,000, 100,000 and
    // then 50,000, the last chunk cut short by std::min.
    constexpr int kChunk = 100000; // seedBoard pipelines it in batches
    for (int at = 0; at < o.players; at += kChunk) {
        rows.clear();
        for (int i = at; i < std::min(o.players, at + kChunk); ++i)
            rows.emplace_back(hexId(static_cast<std::uint64_t>(i)), "p" + std::to_string(i),
                              static_cast<std::int64_t>(rng() % 1000000));
        redis.seedBoard(kBoard, rows);
    }
    std::printf("seed     %lld players on the board in %.1f s\n", static_cast<long long>(redis.boardSize(kBoard)),
                std::chrono::duration<double>(Clock::now() - t0).count());

    // 1000 signed-up players posting; their best is set high, so the posts are not new bests.
    httplib::Client c("127.0.0.1", s.port());
    // Parallel lists: tokens[i] and ids[i] belong to the same player. The verify phase relies on
    // it, as the ticket is issued to the id and the run is posted with the token.
    std::vector<std::string> tokens, ids;
    // Without this the last chunk of the board would be seeded a second time along with the new
    // players.
    rows.clear();
    for (int i = 0; i < 1000; ++i) {
        auto r = c.Post("/v1/players", json{{"name", "load" + std::to_string(i)}}.dump(), "application/json");
        // r is empty when no answer came at all. Stopping here also guarantees that tokens is not
        // empty, which the later phases need for r() % tokens.size().
        if (!r || r->status != 201) {
            std::fprintf(stderr, "bench_server_load: sign-up failed: %s\n",
                         r ? r->body.c_str() : httplib::to_string(r.error()).c_str());
            return 1;
        }
        const json j = json::parse(r->body);
        tokens.push_back(j["token"]);
        ids.push_back(j["player"]);
        rows.emplace_back(ids.back(), "load" + std::to_string(i), 2000000);
    }
    redis.seedBoard(kBoard, rows);

    // The count is a tenth more than rate times seconds, so it is the time that ends the phase and
    // the count is a backstop.
    Figures posts = paced(s.port(), 32, o.postRate, o.seconds, static_cast<std::size_t>(o.postRate * o.seconds * 1.1),
                          [&](httplib::Client& cl, std::mt19937_64& r) {
                              const std::string& token = tokens[r() % tokens.size()];
                              auto res = cl.Post("/v1/runs/tickets", bearer(token), "{}", "application/json");
                              return res && res->status == 201;
                          });
    posts.print("posts");

    // Shared by all the client threads, so top-10 and rank reads alternate over the whole load and
    // come out half and half, whichever thread sends them.
    std::atomic<int> flip{0};
    Figures reads =
        paced(s.port(), 32, o.readRate, o.readSeconds, static_cast<std::size_t>(o.readRate * o.readSeconds * 1.1),
              [&](httplib::Client& cl, std::mt19937_64& r) {
                  httplib::Result res = (flip++ % 2 == 0)
                                            ? cl.Get(("/v1/leaderboards/" + kBoard + "/top?limit=10").c_str())
                                            : cl.Get(("/v1/leaderboards/" + kBoard + "/me?around=2").c_str(),
                                                     bearer(tokens[r() % tokens.size()]));
                  return res && res->status == 200;
              });
    reads.print("reads");

    // Runs with a real replay: 25 s of autopilot play (1500 frames, seed 1), queued and checked.
    const std::string run = tw::test::recordRun(s.dir(), 1500);
    tw::server::ReplayVerifier local(TW_SOURCE_DIR "/content/scenes/main.json", TW_SOURCE_DIR "/content/settings.json");
    // The score is worked out from the replay itself, so the runs posted below claim what their
    // frames reach, and a change to the game's content needs no new number here.
    const std::int64_t runScore = local.verify(run, INT64_MAX).reached;
    // A run of `player` on a ticket of seed 1 (the replay's), as its text. The store is looked up each
    // time: a Redis started again is a new one.
    auto ticketed = [&](const std::string& player, const std::string& replay, std::string& id) {
        // The frames stay the same, but each call writes in a fresh ticket and its player, so one
        // recording serves for many runs. The ticket also goes out through id, for outcome() to
        // ask about.
        tw::Replay r = tw::readReplay("run", replay);
        id = tw::server::RunQueue(s.redis().pool()).issueTicket(player, 1, tw::server::nowMs(), 3600000);
        r.ticket = id;
        r.player = player;
        return tw::writeReplay(r);
    };
    auto outcome = [&](const std::string& id) {
        // Waits at least 15 s (3000 times 5 ms) before giving up with "pending", which the callers
        // count as not kept. A run with no status yet is asked for again, like a pending one.
        for (int i = 0; i < 3000; ++i) {
            const auto st = tw::server::RunQueue(s.redis().pool()).status(id);
            if (st && st->state != "pending") return st->state;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::string("pending");
    };
    Figures verify;
    const auto v0 = Clock::now();
    for (int i = 0; i < 20; ++i) {
        std::string id;
        // Made before the clock starts, so issuing the ticket and rewriting the replay are not
        // part of the time.
        const std::string text = ticketed(ids[static_cast<std::size_t>(i)], run, id);
        const auto t1 = Clock::now();
        auto res =
            c.Post("/v1/runs", bearer(tokens[static_cast<std::size_t>(i)]),
                   json{{"leaderboard", kBoard}, {"score", runScore}, {"replay", text}}.dump(), "application/json");
        // A run that was not accepted fails at once, without the wait in outcome(). For an
        // accepted one that wait falls within the time, to the 5 ms of its polling.
        const bool kept = res && res->status == 202 && outcome(id) == "kept";
        verify.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t1).count());
        ++verify.sent;
        ++(kept ? verify.ok : verify.failed);
    }
    verify.elapsed = std::chrono::duration<double>(Clock::now() - v0).count();
    std::printf("verify   run of 1500 frames (%zu bytes) reaching %lld, one at a time, post to outcome:\n", run.size(),
                static_cast<long long>(runScore));
    verify.print("verify");

    // Faults: Redis SIGKILLed a third of the way through, started again at two thirds.
    struct Acked {
        std::string token;
        std::string run; // empty: a sign-up
    };
    std::mutex m;
    std::vector<Acked> acked;
    // The runs posted under faults are made first: the bench itself reaches Redis only between faults.
    struct Made {
        // The token must be that of the player written into text, since the run is posted under
        // it.
        std::string token, id, text;
    };
    std::vector<Made> made;
    for (int i = 0; i < 400; ++i) {
        auto r = c.Post("/v1/players", json{{"name", "r" + std::to_string(i)}}.dump(), "application/json");
        const json j = json::parse(r->body);
        Made one{j["token"], "", ""};
        one.text = ticketed(j["player"], run, one.id);
        made.push_back(std::move(one));
    }
    // Hands out the made runs over the threads. Each index is given once, so no ticket is posted
    // twice.
    std::atomic<std::size_t> nextMade{0};
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> unavailable{0}, writes{0};
    std::vector<std::thread> load;
    for (int t = 0; t < 8; ++t) {
        load.emplace_back([&, t] {
            httplib::Client cl("127.0.0.1", s.port());
            cl.set_read_timeout(10);
            for (int i = 0; !stop && i < 100000; ++i) {
                auto r = cl.Post("/v1/players", json{{"name", "f" + std::to_string(t)}}.dump(), "application/json");
                if (!r || r->status != 201) {
                    ++unavailable;
                    // Keeps the thread from spinning on refused connections while Redis is down.
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    continue;
                }
                const json j = json::parse(r->body);
                const std::string token = j["token"];
                ++writes;
                // Half of the threads, the even ones, try a run on every fourth round; the rest of
                // the load is sign-ups.
                if (t % 2 == 0 && i % 4 == 0) { // a run, queued for the verifier
                    // Goes on counting once the made runs are used up, hence the bound check
                    // before indexing.
                    const std::size_t k = nextMade++;
                    if (k >= made.size()) continue;
                    const Made& one = made[k];
                    auto res = cl.Post("/v1/runs", bearer(one.token),
                                       json{{"leaderboard", kBoard}, {"score", runScore}, {"replay", one.text}}.dump(),
                                       "application/json");
                    // Only a 202 is a promise to keep the run. One refused or cut off goes to
                    // unavailable and is not looked for afterwards.
                    if (res && res->status == 202) {
                        std::lock_guard lock(m);
                        acked.push_back({one.token, one.id});
                        ++writes;
                    } else ++unavailable;
                } else {
                    std::lock_guard lock(m);
                    acked.push_back({token, ""});
                }
            }
        });
    }
    // A fifth of --seconds, held between 3 and 12: the default 60 gives 12 s, so 4 s each before,
    // during and after the outage; --quick gives 1, raised to 3, so 1 s each.
    const double faultSeconds = std::min(12.0, std::max(3.0, o.seconds / 5));
    std::this_thread::sleep_for(std::chrono::duration<double>(faultSeconds / 3));
    s.killRedis();
    std::this_thread::sleep_for(std::chrono::duration<double>(faultSeconds / 3));
    s.startRedis();
    std::this_thread::sleep_for(std::chrono::duration<double>(faultSeconds / 3));
    stop = true;
    // After the joins nothing writes to acked any more, so the check below reads it without the
    // lock.
    for (auto& t : load) t.join();
    // Both are killed once more after the load, so the check reads what outlived the kill, not
    // what the server still held in memory.
    s.killServer();
    s.killRedis();
    s.startRedis();
    s.startServer();
    std::size_t lostPlayers = 0, lostRuns = 0, runs = 0;
    for (const auto& a : acked) {
        // c keeps the port read before the faults, so the check depends on startServer() coming
        // back on the same one.
        auto r = c.Get("/v1/me", bearer(a.token));
        if (!r || r->status != 200) ++lostPlayers;
        if (a.run.empty()) continue;
        ++runs;
        if (outcome(a.run) != "kept") ++lostRuns;
    }
    std::printf(
        "fault    Redis SIGKILLed and restarted under load (%.0f s): %zu acknowledged writes, %zu players and %zu "
        "queued runs checked after a SIGKILL of both: lost %zu players, %zu runs not kept; %zu requests refused "
        "while Redis was down\n",
        faultSeconds, writes.load(), acked.size(), runs, lostPlayers, lostRuns, unavailable.load());
    // The requests refused during the outage are printed but do not fail the bench: what counts
    // there is that acknowledged writes survive.
    const bool pass = posts.failed == 0 && reads.failed == 0 && verify.failed == 0 && lostPlayers == 0 && lostRuns == 0;
    return pass ? 0 : 1;
}
