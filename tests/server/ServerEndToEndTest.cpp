// The server on a real Redis: sign-up, verified runs and the lists, bad input, restarts and kills.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>

#include "LiveServer.h"
#include "platform/replay/ReplayFile.h"
#include "server/ReplayVerifier.h"
#include "server/RunQueue.h"
#include "server/RunsApi.h"

using nlohmann::json;
using tw::test::LiveServer;

namespace {

const std::string kBoard = "CgkI_tumbleway_lb_bouncer";
const std::string kAchievement = "CgkI_tumbleway_ach_500";

using tw::test::Answer;
using tw::test::call;

// Answers the new player's token, or an empty string when the sign-up failed. The check is an
// EXPECT because gtest's fatal assertions need a function returning void, and the status is tested
// again so that a missing token is not read out of an error body.
std::string signUp(httplib::Client& c, const std::string& name) {
    const Answer a = call(c, "POST", "/v1/players", json{{"name", name}}.dump());
    EXPECT_EQ(a.status, 201) << a.body.dump();
    return a.status == 201 ? a.body["token"].get<std::string>() : std::string();
}

// Polls `ready` until it holds, for at most `seconds`: traffic under a loaded machine (or ASan) is slow.
template <class F>
bool waitUntil(double seconds, F ready) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the deadline, so `ready` runs at least once and a condition
    // that comes true during the last sleep still counts.
    while (!ready()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string runBody(std::int64_t score, const std::string& replay) {
    return json{{"leaderboard", kBoard}, {"score", score}, {"replay", replay}}.dump();
}

std::int64_t reached(const std::string& replay) {
    // Expected scores come from replaying the run in the test process, not from constants, so they
    // follow the scene and settings in the source tree. The verifier is static so that both files
    // are handed over once and later calls reuse it.
    static tw::server::ReplayVerifier verifier(TW_SOURCE_DIR "/content/scenes/main.json",
                                               TW_SOURCE_DIR "/content/settings.json");
    return verifier.verify(replay, INT64_MAX).reached;
}

// `replay` (played with seed 1) as the run of a ticket issued to `token`'s player with that seed.
std::string ticketed(LiveServer& s, const std::string& token, const std::string& replay, std::string& id) {
    tw::Replay r = tw::readReplay("run", replay);
    // A token is the player's 32-character id, a dot and 64 more characters, so its first part
    // names the player that the replay and the ticket must agree on.
    r.player = token.substr(0, 32);
    // The ticket is put into Redis directly, not asked for over HTTP, because here the seed can be
    // chosen: it must be the 1 that the replay was played with.
    id = tw::server::RunQueue(s.redis().pool()).issueTicket(r.player, 1, tw::server::nowMs(), 3600000);
    // The ticket's id goes back through `id` as well, because the run is later looked up under it
    // at /v1/runs/.
    r.ticket = id;
    return tw::writeReplay(r);
}

// The run's state once a verifier answered.
std::string outcome(httplib::Client& c, const std::string& token, const std::string& run) {
    // Waits up to 600 times 50 ms, so about 30 s plus the requests. A run still undecided then
    // gives "pending", and a reply without a status gives "none"; either one fails a caller that
    // expects "kept".
    for (int i = 0; i < 600; ++i) {
        const json b = call(c, "GET", "/v1/runs/" + run, "", token).body;
        if (b.value("status", "") != "pending") return b.value("status", "none");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "pending";
}

// Records one run for the whole suite and shares it with the tests, which derive their own copies
// from it: shortened, ticketed or altered. The run and its score are set before the first test and
// not changed after.
class ServerEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/tw-run-XXXXXX";
        runDir_ = ::mkdtemp(tmpl);
        run_ = tw::test::recordRun(runDir_, 1500); // 25 s of autopilot play
        ASSERT_FALSE(run_.empty());
        runScore_ = reached(run_);
        // The bad-input cases claim a score of 5. As the run reaches more than that, the claim is
        // within reach and the refusals must come from what else is wrong with them.
        ASSERT_GT(runScore_, 5);
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        std::filesystem::remove_all(runDir_, ec);
    }
    static inline std::string runDir_;
    static inline std::string run_;
    static inline std::int64_t runScore_ = 0;
};

} // namespace

TEST_F(ServerEndToEnd, VerifiedRunsAreListedAndRanked) {
    LiveServer s({"--rate", "0", "--clock-slack-seconds", "100000"});
    // A posted run is answered 202 before it is judged, and stays pending until a verifier has
    // replayed it. Without this process outcome() would run out of tries.
    s.startVerifier();
    httplib::Client c("127.0.0.1", s.port());
    const std::string ann = signUp(c, "Ann"), bob = signUp(c, "Bob");
    EXPECT_EQ(call(c, "GET", "/v1/me", "", ann).body["name"], "Ann");

    std::string annRun, bobRun;
    Answer a = call(c, "POST", "/v1/runs", runBody(runScore_, ticketed(s, ann, run_, annRun)), ann);
    ASSERT_EQ(a.status, 202) << a.body.dump();
    EXPECT_EQ(outcome(c, ann, annRun), "kept"); // a run's rank is the one it had when it was kept
    // Bob's shorter run reaches less.
    const std::string shorter = tw::writeReplay(tw::readReplay("run", run_).firstFrames(700));
    const std::int64_t bobScore = reached(shorter);
    // The ranks below need Ann strictly ahead; with equal scores the order of the two would not be
    // settled by the score.
    ASSERT_LT(bobScore, runScore_);
    ASSERT_EQ(call(c, "POST", "/v1/runs", runBody(bobScore, ticketed(s, bob, shorter, bobRun)), bob).status, 202);
    EXPECT_EQ(outcome(c, bob, bobRun), "kept");
    EXPECT_EQ(call(c, "GET", "/v1/runs/" + annRun, "", ann).body["rank"], 1);
    EXPECT_EQ(call(c, "GET", "/v1/runs/" + bobRun, "", bob).body["rank"], 2);
    // A later run below the best is kept without moving it.
    std::string lower;
    // The shorter replay is sent again under a ticket of Ann's own, since a ticket belongs to one
    // player and the replay names both.
    ASSERT_EQ(call(c, "POST", "/v1/runs", runBody(bobScore, ticketed(s, ann, shorter, lower)), ann).status, 202);
    EXPECT_EQ(outcome(c, ann, lower), "kept");
    EXPECT_EQ(call(c, "GET", "/v1/runs/" + lower, "", ann).body["best"], runScore_);

    a = call(c, "GET", "/v1/leaderboards/" + kBoard + "/top?limit=10");
    ASSERT_EQ(a.status, 200);
    // Three runs were kept but two entries are listed: the board holds one per player, with the
    // best score.
    ASSERT_EQ(a.body["entries"].size(), 2u);
    EXPECT_EQ(a.body["entries"][0]["name"], "Ann");
    EXPECT_EQ(a.body["entries"][0]["score"], runScore_);
    EXPECT_EQ(a.body["entries"][1]["name"], "Bob");
    EXPECT_EQ(a.body["entries"][1]["rank"], 2);
    // Bob is last of two, so one neighbour on each side means Ann above, nobody below and Bob
    // himself: two entries.
    a = call(c, "GET", "/v1/leaderboards/" + kBoard + "/me?around=1", "", bob);
    EXPECT_EQ(a.body["rank"], 2);
    EXPECT_EQ(a.body["score"], bobScore);
    EXPECT_EQ(a.body["entries"].size(), 2u);

    // Everything acknowledged survives SIGKILL of both the server and Redis.
    s.restartAll();
    // The same client object is used after the restart, so the server has to come back on the same
    // port.
    a = call(c, "GET", "/v1/leaderboards/" + kBoard + "/top");
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.body["entries"].size(), 2u);
    EXPECT_EQ(a.body["entries"][0]["score"], runScore_);
    EXPECT_EQ(call(c, "GET", "/v1/me", "", bob).body["name"], "Bob");
    EXPECT_EQ(call(c, "GET", "/v1/runs/" + annRun, "", ann).body["status"], "kept");
}

TEST_F(ServerEndToEnd, BadInputIsA4xxWithAJsonError) {
    LiveServer s({"--rate", "0", "--check-frames-per-second", "0"});
    httplib::Client c("127.0.0.1", s.port());
    const std::string token = signUp(c, "Cy");
    // The first 33 characters are the id and its dot, so this token names a player who exists and
    // only the part after the dot is wrong. The case with the token of no player covers the
    // opposite, an id that nobody has.
    const std::string forged = token.substr(0, 33) + std::string(64, '0');
    std::string ticket;
    std::string otherScene = ticketed(s, token, run_, ticket);
    const auto at = otherScene.find("scene ");
    // "scene " is six characters long, so the replacement starts right at its value. Sixteen
    // characters replace sixteen, and the ticket and everything else in the replay stay as issued.
    otherScene.replace(at + 6, 16, "0123456789abcdef");
    // Each row differs from an acceptable request in one thing, and `what` names it in a failure's
    // message. For example, a name of 25 characters is small enough as a body and gets 400, while
    // one of 5000 is stopped by the body limit with 413. No verifier is started, as these answers
    // come with the request itself.
    struct Case {
        const char* what;
        std::string method, path, body, token;
        int status;
    } cases[] = {
        {"no token", "GET", "/v1/me", "", "", 401},
        {"forged token", "GET", "/v1/me", "", forged, 401},
        {"token of no player", "GET", "/v1/me", "", std::string(32, 'c') + "." + std::string(64, 'd'), 401},
        {"malformed JSON", "POST", "/v1/players", "{\"name\":", "", 400},
        {"body over the route's limit", "POST", "/v1/players", json{{"name", std::string(5000, 'x')}}.dump(), "", 413},
        {"name of 25 characters", "POST", "/v1/players", json{{"name", std::string(25, 'x')}}.dump(), "", 400},
        {"a control character", "POST", "/v1/players", json{{"name", "a\tb"}}.dump(), "", 400},
        {"no such leaderboard", "GET", "/v1/leaderboards/nope/top", "", "", 404},
        {"limit out of range", "GET", "/v1/leaderboards/" + kBoard + "/top?limit=1000", "", "", 400},
        {"no such route", "GET", "/v2/anything", "", "", 404},
        {"run without a token", "POST", "/v1/runs", runBody(5, run_), "", 401},
        {"score as text", "POST", "/v1/runs", json{{"leaderboard", kBoard}, {"score", "5"}}.dump(), token, 400},
        {"no such leaderboard", "POST", "/v1/runs", json{{"leaderboard", "nope"}, {"score", 5}}.dump(), token, 404},
        {"run without a replay", "POST", "/v1/runs", json{{"leaderboard", kBoard}, {"score", 5}}.dump(), token, 422},
        {"replay of another scene", "POST", "/v1/runs", runBody(5, otherScene), token, 422},
        {"replay without a ticket", "POST", "/v1/runs", runBody(5, run_), token, 422},
        {"replay that is not one", "POST", "/v1/runs", runBody(5, "not a replay"), token, 422},
        {"replay over the body limit", "POST", "/v1/runs", runBody(5, std::string(5 * 1024 * 1024, 'x')), token, 413},
        {"ticket without a token", "POST", "/v1/runs/tickets", "{}", "", 401},
        {"a score posted alone", "POST", "/v1/leaderboards/" + kBoard + "/scores", json{{"score", 5}}.dump(), token,
         410},
        {"an achievement reported by the client", "POST", "/v1/achievements/" + kAchievement,
         json{{"progress", 100}}.dump(), token, 403},
    };
    for (const auto& k : cases) {
        const Answer a = call(c, k.method, k.path, k.body, k.token);
        // EXPECT, not ASSERT, so that one wrong status does not hide the cases after it.
        EXPECT_EQ(a.status, k.status) << k.what;
        EXPECT_TRUE(a.body.is_object() && a.body.contains("error")) << k.what << ": " << a.body.dump();
    }
    // None of it reached the board.
    EXPECT_TRUE(call(c, "GET", "/v1/leaderboards/" + kBoard + "/top").body["entries"].empty());
}

TEST_F(ServerEndToEnd, AClientOverItsRateGets429) {
    LiveServer s({"--rate", "5", "--burst", "5"});
    httplib::Client c("127.0.0.1", s.port());
    int limited = 0, ok = 0;
    for (int i = 0; i < 20; ++i) {
        const Answer a = call(c, "GET", "/v1/leaderboards/" + kBoard + "/top");
        if (a.status == 429 && a.body.contains("error")) ++limited;
        if (a.status == 200) ++ok;
    }
    EXPECT_GE(ok, 3); // the burst, less the start-up's health checks
    // Of 20 requests at least 10 must be refused. That leaves room for ten to pass, five more than
    // the burst, for what the limiter allows again while the loop runs.
    EXPECT_GE(limited, 10);
}

TEST_F(ServerEndToEnd, RedisKilledUnderLoadLosesNoAcknowledgedWrite) {
    LiveServer s;
    std::mutex m;
    // Tokens and tickets of players whose sign-up and run ticket were answered 201.
    std::vector<std::pair<std::string, std::string>> acknowledged;
    std::atomic<bool> stop{false};
    std::vector<std::thread> clients;
    for (int t = 0; t < 4; ++t) {
        clients.emplace_back([&, t] {
            // Each thread has its own connection. The short timeouts let it get past a request
            // caught by the kill and try again, so that writes flow soon after Redis is back.
            httplib::Client c("127.0.0.1", s.port());
            c.set_connection_timeout(1);
            c.set_read_timeout(3);
            for (int i = 0; !stop && i < 2000; ++i) {
                const Answer a = call(c, "POST", "/v1/players", json{{"name", "p" + std::to_string(t)}}.dump());
                // Any answer but 201 promises nothing, so the attempt is dropped and not counted
                // as a loss.
                if (a.status != 201) continue;
                const std::string token = a.body["token"];
                const Answer t = call(c, "POST", "/v1/runs/tickets", "{}", token);
                if (t.status == 201) {
                    // Four threads append to one vector and the main thread reads its size
                    // meanwhile, so both sides take the mutex.
                    std::lock_guard lock(m);
                    acknowledged.emplace_back(token, t.body["ticket"]);
                }
            }
        });
    }
    const auto count = [&] {
        std::lock_guard lock(m);
        return acknowledged.size();
    };
    // Kill Redis once writes flow, and stop once they flow again after it is back.
    EXPECT_TRUE(waitUntil(60, [&] { return count() >= 10; }));
    s.killRedis();
    // Counted after the kill. Each of the four threads can have at most one answer on its way that
    // is not in the list yet, so more than ten new entries can't all stem from before it.
    const std::size_t beforeKill = count();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    s.startRedis();
    // An ASSERT here would return while the threads are still joinable, and destroying them then
    // ends the whole process. EXPECT lets the test go on to stop and join them.
    EXPECT_TRUE(waitUntil(60, [&] { return count() > beforeKill + 10; }));
    stop = true;
    for (auto& t : clients) t.join();

    // Killed once more with no client writing, so the checks below read what Redis loaded from
    // disk and not what it still had in memory. The threads are joined by now, which is why the
    // list is read without the mutex.
    s.killRedis();
    s.startRedis();
    // At least 10 entries came before the kill and at least 11 after it, so 21 or more are
    // expected; this also keeps the final comparison from passing on an empty list.
    ASSERT_GT(acknowledged.size(), 20u);
    httplib::Client c("127.0.0.1", s.port());
    std::size_t kept = 0;
    // A ticket that no run was posted for reads "open", which needs both writes to have survived:
    // the player, for the token to be accepted, and the ticket itself.
    for (const auto& [token, ticket] : acknowledged)
        kept += call(c, "GET", "/v1/runs/" + ticket, "", token).body.value("status", "") == "open";
    EXPECT_EQ(kept, acknowledged.size());
}

TEST_F(ServerEndToEnd, ServerKilledMidRequestLeavesNoHalfWrittenPlayer) {
    LiveServer s;
    std::atomic<bool> stop{false};
    // Atomic because four threads add to it while the main thread polls it.
    std::atomic<int> created{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < 4; ++t) {
        clients.emplace_back([&] {
            httplib::Client c("127.0.0.1", s.port());
            c.set_connection_timeout(1);
            for (int i = 0; !stop && i < 5000; ++i)
                created += call(c, "POST", "/v1/players", json{{"name", "half"}}.dump()).status == 201;
        });
    }
    // Killed while sign-ups flow.
    EXPECT_TRUE(waitUntil(60, [&] { return created.load() >= 20; }));
    s.killServer();
    stop = true;
    for (auto& t : clients) t.join();
    // The server is dead, so the players are read straight from Redis, just as the interrupted
    // requests left them.
    const auto players = s.redis().allPlayers();
    // Without enough players the loop below would prove nothing.
    ASSERT_GT(players.size(), 10u);
    for (const auto& p : players) {
        // The size rules out extra fields and the next check rules out missing ones, so together
        // they demand exactly name, token and created. A sign-up cut off between its writes would
        // leave fewer.
        EXPECT_EQ(p.size(), 3u);
        EXPECT_EQ(p.count("name") + p.count("token") + p.count("created"), 3u);
    }
}
