// Runs end to end on a real Redis, server and verifier: a ticket, the run played with its seed, the post
// queued and checked, and every way of cheating refused with nothing stored.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "LiveServer.h"
#include "platform/desktop/Gzip.h"
#include "platform/replay/ReplayFile.h"
#include "server/ReplayVerifier.h"
#include "server/RunQueue.h"
#include "server/RunRules.h"
#include "server/VerifierPool.h"

using nlohmann::json;
using tw::test::LiveServer;

namespace {

const std::string kBoard = "CgkI_tumbleway_lb_bouncer";

using tw::test::Answer;
using tw::test::call;

struct Player {
    std::string id;
    std::string token;
};

Player signUp(httplib::Client& c, const std::string& name) {
    const Answer a = call(c, "POST", "/v1/players", json{{"name", name}}.dump());
    EXPECT_EQ(a.status, 201) << a.body.dump();
    return {a.body.value("player", ""), a.body.value("token", "")};
}

struct TicketAnswer {
    std::string id;
    std::uint32_t seed = 0;
};

TicketAnswer ticket(httplib::Client& c, const Player& p) {
    const Answer a = call(c, "POST", "/v1/runs/tickets", "{}", p.token);
    EXPECT_EQ(a.status, 201) << a.body.dump();
    EXPECT_EQ(a.body.value("frameSeconds", 0.0), 1.0 / 60);
    return {a.body.value("ticket", ""), a.body.value("seed", 0u)};
}

std::string runBody(std::int64_t score, const std::string& replay) {
    return json{{"leaderboard", kBoard}, {"score", score}, {"replay", replay}}.dump();
}

void setStart(tw::Replay& r, const std::string& key, std::int32_t value) {
    std::erase_if(r.start, [&](const tw::ReplayStartValue& v) { return v.key == key; });
    r.start.push_back({key, value});
}

// The final state of a run, asked for until a verifier has answered.
Answer outcome(httplib::Client& c, const Player& p, const std::string& run) {
    Answer a;
    for (int i = 0; i < 600; ++i) {
        a = call(c, "GET", "/v1/runs/" + run, "", p.token);
        if (a.status != 200 || a.body.value("status", "") != "pending") return a;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return a;
}

class Runs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/tw-runs-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // An autopilot run played with the ticket's seed, named as the ticket's run of `player`.
    static tw::Replay played(const TicketAnswer& t, const std::string& player, int frames = 1500, int fps = 60,
                             std::uint32_t seed = 0) {
        tw::Replay r = tw::readReplay("run", tw::test::recordRun(dir_, frames, seed ? seed : t.seed, fps));
        r.ticket = t.id;
        r.player = player;
        return r;
    }
    // The score a run reaches, as the server's verifier plays it.
    static tw::server::Verdict verdictOf(const tw::Replay& r) {
        static const tw::server::ReplayVerifier verifier(TW_SOURCE_DIR "/content/scenes/main.json",
                                                         TW_SOURCE_DIR "/content/settings.json");
        return verifier.verify(r, INT64_MAX);
    }
    static std::int64_t reachedBy(const tw::Replay& r) { return verdictOf(r).reached; }
    static inline std::string dir_;
};

} // namespace

TEST_F(Runs, AnHonestRunIsQueuedCheckedAndRankedWithTheAchievementsItEarned) {
    LiveServer s({"--rate", "0", "--check-frames-per-second", "0", "--clock-slack-seconds", "3600"});
    s.startVerifier();
    httplib::Client c("127.0.0.1", s.port());
    const Answer health = call(c, "GET", "/v1/health");
    EXPECT_EQ(health.body["replayVersion"], 2);
    EXPECT_EQ(health.body["physicsVersion"], tw::kPhysicsVersion);

    const Player ann = signUp(c, "Ann");
    TicketAnswer t = ticket(c, ann);
    // The autopilot outlives the first minute on some seeds only: the ticket gets one it does on.
    t.seed = 15838;
    tw::server::RunQueue(s.redis().pool()).read({"HSET", "tw:run:{" + t.id + "}", "seed", std::to_string(t.seed)});
    // 70 s of play: past the first minute, short of the second and of 500 points.
    const tw::Replay run = played(t, ann.id, 4200);
    const tw::server::Verdict local = verdictOf(run);
    ASSERT_EQ(local.achievements, std::vector<std::string>{"CgkI_tumbleway_ach_1min"})
        << "the autopilot no longer lasts a minute on seed " << t.seed << ": pin another";
    const std::int64_t score = local.reached;
    ASSERT_GT(score, 20);
    Answer a = call(c, "POST", "/v1/runs", runBody(score, tw::writeReplay(run)), ann.token);
    ASSERT_EQ(a.status, 202) << a.body.dump();
    EXPECT_EQ(a.body["run"], t.id);
    a = outcome(c, ann, t.id);
    ASSERT_EQ(a.body["status"], "kept") << a.body.dump();
    EXPECT_EQ(a.body["rank"], 1);
    EXPECT_EQ(a.body["best"], score);
    a = call(c, "GET", "/v1/leaderboards/" + kBoard + "/top");
    ASSERT_EQ(a.body["entries"].size(), 1u);
    EXPECT_EQ(a.body["entries"][0]["name"], "Ann");
    EXPECT_EQ(a.body["entries"][0]["score"], score);
    // The achievements the game itself unlocked in the run, and no other.
    a = call(c, "GET", "/v1/achievements", "", ann.token);
    EXPECT_EQ(a.body["achievements"], json({{"CgkI_tumbleway_ach_1min", 100.0}})) << a.body.dump();

    // Another player cannot read it; an id that is not one is unknown.
    const Player bob = signUp(c, "Bob");
    EXPECT_EQ(call(c, "GET", "/v1/runs/" + t.id, "", bob.token).status, 404);
    EXPECT_EQ(call(c, "GET", "/v1/runs/nothere", "", bob.token).status, 404);
}

TEST_F(Runs, EveryCheatIsRefusedAndNothingIsStored) {
    LiveServer s({"--rate", "0", "--check-frames-per-second", "0", "--clock-slack-seconds", "3600"});
    s.startVerifier();
    httplib::Client c("127.0.0.1", s.port());
    const Player ann = signUp(c, "Ann"), bob = signUp(c, "Bob");

    struct Case {
        const char* what;
        int status;         // at the post; 202: refused by the verifier afterwards
        std::string reason; // a piece of the error or the refusal
    };
    auto post = [&](const Player& p, std::int64_t score, const tw::Replay& r) {
        return call(c, "POST", "/v1/runs", runBody(score, tw::writeReplay(r)), p.token);
    };
    auto check = [&](const Case& k, const Answer& a, const Player& p, const std::string& run) {
        EXPECT_EQ(a.status, k.status) << k.what << ": " << a.body.dump();
        ASSERT_TRUE(a.body.is_object()) << k.what;
        if (k.status != 202) {
            EXPECT_NE(a.body.value("error", "").find(k.reason), std::string::npos) << k.what << ": " << a.body.dump();
            return;
        }
        const Answer o = outcome(c, p, run);
        EXPECT_EQ(o.body.value("status", ""), "refused") << k.what << ": " << o.body.dump();
        EXPECT_NE(o.body.value("reason", "").find(k.reason), std::string::npos) << k.what << ": " << o.body.dump();
    };

    {
        const Case k{"slow motion (every frame 0.2 s)", 422, "lasts 0.200 s"};
        const TicketAnswer t = ticket(c, ann);
        check(k, post(ann, 1, played(t, ann.id, 300, 5)), ann, t.id);
    }
    {
        const Case k{"frames of 1/240 s", 422, "every frame of a run lasts 0.017 s"};
        const TicketAnswer t = ticket(c, ann);
        check(k, post(ann, 1, played(t, ann.id, 1200, 240)), ann, t.id);
    }
    {
        const Case k{"frame times changed mid-run", 422, "frame 601 lasts 0.033 s"};
        const TicketAnswer t = ticket(c, ann);
        tw::Replay r = played(t, ann.id, 1200);
        tw::Replay cut = r.firstFrames(600);
        tw::Replay slow = played(t, ann.id, 300, 30);
        cut.frames.insert(cut.frames.end(), slow.frames.begin(), slow.frames.end());
        check(k, post(ann, 1, cut), ann, t.id);
    }
    {
        const Case k{"another seed", 422, "its ticket's is"};
        const TicketAnswer t = ticket(c, ann);
        check(k, post(ann, 1, played(t, ann.id, 600, 60, t.seed + 1)), ann, t.id);
    }
    const TicketAnswer annsTicket = ticket(c, ann);
    const tw::Replay annsRun = played(annsTicket, ann.id, 1500);
    const std::int64_t annsScore = reachedBy(annsRun);
    {
        const Case k{"a stolen replay (another player's run)", 403, "played by another player"};
        check(k, post(bob, annsScore, annsRun), bob, annsTicket.id);
        tw::Replay renamed = annsRun;
        renamed.player = bob.id;
        const Case k2{"a stolen replay named as the thief's", 403, "issued to another player"};
        check(k2, post(bob, annsScore, renamed), bob, annsTicket.id);
    }
    {
        const Case k{"an edited score", 202, "short of"};
        check(k, post(ann, annsScore + 1, annsRun), ann, annsTicket.id);
        const Case k2{"a reused ticket", 409, "used already"};
        check(k2, post(ann, annsScore, annsRun), ann, annsTicket.id);
    }
    {
        const Case k{"an expired ticket", 410, "expired"};
        const TicketAnswer t = ticket(c, ann);
        tw::server::RunQueue(s.redis().pool()).read({"HSET", "tw:run:{" + t.id + "}", "issued", "1000"});
        check(k, post(ann, 1, played(t, ann.id, 300)), ann, t.id);
    }
    {
        const Case k{"a forged start (the desert opened with no gold)", 422, "the desert landscape opened"};
        const TicketAnswer t = ticket(c, ann);
        tw::Replay r = played(t, ann.id, 300);
        setStart(r, "Round2", 1);
        check(k, post(ann, 1, r), ann, t.id);
        const Case k2{"a forged start (a fortune of gold)", 422, "more than this player's verified runs"};
        tw::Replay rich = played(t, ann.id, 300);
        setStart(rich, "gold", 100000);
        check(k2, post(ann, 1, rich), ann, t.id);
    }
    {
        const Case k{"a negative score", 400, "never negative"};
        const TicketAnswer t = ticket(c, ann);
        check(k, post(ann, -5, played(t, ann.id, 300)), ann, t.id);
    }
    {
        const Case k{"a version-1 replay", 422, "is a version-1 replay; this build plays version 2"};
        const TicketAnswer t = ticket(c, ann);
        std::string text = tw::writeReplay(played(t, ann.id, 300));
        text.replace(0, text.find('\n', text.find("physics")), "tumbleway-replay 1");
        check(k, call(c, "POST", "/v1/runs", runBody(1, text), ann.token), ann, t.id);
    }
    {
        const Case k{"an achievement without its run", 403, "come from verified runs"};
        check(k, call(c, "POST", "/v1/achievements/CgkI_tumbleway_ach_2000", json{{"progress", 100}}.dump(), ann.token),
              ann, "");
        const Case k2{"a score without its run", 410, "come from verified runs"};
        check(k2, call(c, "POST", "/v1/leaderboards/" + kBoard + "/scores", json{{"score", 5}}.dump(), ann.token), ann,
              "");
    }
    // Nothing of it was kept: no board entry, no achievement, no verified gold or landscape.
    EXPECT_TRUE(call(c, "GET", "/v1/leaderboards/" + kBoard + "/top").body["entries"].empty());
    EXPECT_TRUE(call(c, "GET", "/v1/achievements", "", ann.token).body["achievements"].empty());
    EXPECT_TRUE(tw::server::RunQueue(s.redis().pool()).read({"HGETALL", "tw:verified:{" + ann.id + "}"}).items.empty());
}

// A run lasting longer in game time than the real time since its ticket was played faster than a player can.
TEST_F(Runs, ARunLongerThanTheTimeSinceItsTicketIsRefused) {
    LiveServer s;
    httplib::Client c("127.0.0.1", s.port());
    const Player ann = signUp(c, "Ann");
    const TicketAnswer t = ticket(c, ann);
    const Answer a = call(c, "POST", "/v1/runs", runBody(1, tw::writeReplay(played(t, ann.id, 600))), ann.token);
    EXPECT_EQ(a.status, 422);
    EXPECT_NE(a.body.value("error", "").find("s passed since its ticket"), std::string::npos) << a.body.dump();
}

// A run's post may come gzipped: inflated no further than the route's limit, after the token is checked.
TEST_F(Runs, AGzippedPostIsInflatedWithinItsRoutesLimit) {
    LiveServer s({"--rate", "0", "--check-frames-per-second", "0", "--clock-slack-seconds", "3600"});
    httplib::Client c("127.0.0.1", s.port());
    const Player ann = signUp(c, "Ann");
    auto post = [&](const std::string& path, const std::string& body, const std::string& encoding,
                    const std::string& token) {
        httplib::Headers h{{"Content-Encoding", encoding}};
        if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
        httplib::Result r = c.Post(path.c_str(), h, body, "application/json");
        return r ? Answer{r->status, json::parse(r->body, nullptr, false), r->get_header_value("Retry-After")}
                 : Answer{};
    };
    const TicketAnswer t = ticket(c, ann);
    const std::string run = runBody(1, tw::writeReplay(played(t, ann.id, 300)));
    EXPECT_EQ(post("/v1/runs", tw::gzipText(run), "gzip", ann.token).status, 202);

    // 80 MB of replay text in well under a megabyte: refused once the inflated bytes pass 64 MB.
    const std::string bomb = tw::gzipText(runBody(1, std::string(80u << 20, 'a')));
    ASSERT_LT(bomb.size(), 1u << 20);
    const struct {
        const char* what;
        std::string path, body, encoding;
        bool token;
        int status;
        std::string error;
    } cases[] = {
        {"a bomb", "/v1/runs", bomb, "gzip", true, 413, "inflates to more than this route's limit of 67108864"},
        {"a bomb without a token", "/v1/runs", bomb, "GZIP", false, 401, "missing token"},
        {"a small route's limit", "/v1/runs/tickets", tw::gzipText(std::string(5000, ' ') + "{}"), "gzip", true, 413,
         "limit of 4096"},
        {"not gzip", "/v1/runs", run, "gzip", true, 400, "body is not gzip"},
        {"another encoding", "/v1/runs", run, "br", true, 415, "Content-Encoding gzip"},
    };
    for (const auto& k : cases) {
        const Answer a = post(k.path, k.body, k.encoding, k.token ? ann.token : "");
        EXPECT_EQ(a.status, k.status) << k.what << ": " << a.body.dump();
        EXPECT_NE(a.body.value("error", "").find(k.error), std::string::npos) << k.what << ": " << a.body.dump();
    }
    EXPECT_EQ(call(c, "GET", "/v1/health").status, 200);
}

// A run waits in the queue gzipped; an entry an earlier server queued as text is still checked, and one
// that cannot be inflated is refused with the reason.
TEST_F(Runs, QueuedReplaysAreGzippedAndEntriesOfTextStillRead) {
    LiveServer s({"--rate", "0", "--check-frames-per-second", "0", "--clock-slack-seconds", "3600"});
    httplib::Client c("127.0.0.1", s.port());
    const Player ann = signUp(c, "Ann");
    tw::server::RunQueue queue(s.redis().pool());
    struct Queued {
        TicketAnswer ticket;
        std::string text;
        std::int64_t score = 0;
    };
    auto post = [&] {
        Queued q{ticket(c, ann), {}, 0};
        const tw::Replay r = played(q.ticket, ann.id, 600);
        q.text = tw::writeReplay(r);
        q.score = reachedBy(r);
        EXPECT_EQ(call(c, "POST", "/v1/runs", runBody(q.score, q.text), ann.token).status, 202);
        return q;
    };
    const Queued packed = post(), text = post(), broken = post();
    const tw::server::RedisValue entries = queue.read({"XRANGE", "tw:runs", "-", "+"});
    ASSERT_EQ(entries.items.size(), 3u);
    const auto& first = entries.items[0].items[1].items; // run, ID, replaygz, BYTES
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[2].text, "replaygz");
    EXPECT_LT(first[3].text.size() * 5, packed.text.size());
    EXPECT_EQ(tw::gunzipText(first[3].text, packed.text.size()).text, packed.text);
    // The other two as an earlier server wrote them, and as no server can read them.
    for (std::size_t i : {1u, 2u}) queue.read({"XDEL", "tw:runs", entries.items[i].items[0].text});
    queue.read({"XADD", "tw:runs", "*", "run", text.ticket.id, "replay", text.text});
    queue.read({"XADD", "tw:runs", "*", "run", broken.ticket.id, "replaygz", "not gzip"});

    s.startVerifier();
    EXPECT_EQ(outcome(c, ann, packed.ticket.id).body.value("status", ""), "kept");
    EXPECT_EQ(outcome(c, ann, text.ticket.id).body.value("status", ""), "kept");
    const Answer refused = outcome(c, ann, broken.ticket.id);
    EXPECT_EQ(refused.body.value("status", ""), "refused");
    EXPECT_NE(refused.body.value("reason", "").find("the queued replay"), std::string::npos) << refused.body.dump();
}

TEST_F(Runs, AFullQueueAnswers503WithRetryAfterAndAKilledVerifiersRunIsCheckedByAnother) {
    LiveServer s(
        {"--rate", "0", "--check-frames-per-second", "0", "--clock-slack-seconds", "3600", "--max-queue", "1"});
    httplib::Client c("127.0.0.1", s.port());
    const Player ann = signUp(c, "Ann");
    const TicketAnswer first = ticket(c, ann), second = ticket(c, ann);
    const tw::Replay run = played(first, ann.id, 6000); // a check long enough to be cut short
    const std::int64_t score = reachedBy(run);
    ASSERT_EQ(call(c, "POST", "/v1/runs", runBody(score, tw::writeReplay(run)), ann.token).status, 202);
    const Answer full =
        call(c, "POST", "/v1/runs", runBody(1, tw::writeReplay(played(second, ann.id, 300))), ann.token);
    EXPECT_EQ(full.status, 503) << full.body.dump();
    EXPECT_EQ(full.retryAfter, "5");
    EXPECT_TRUE(full.body.contains("error"));

    // A verifier takes the run and dies before it answers.
    const std::size_t doomed = s.startVerifier({"--claim-idle-seconds", "3600"});
    for (int i = 0; i < 200; ++i) {
        const auto p = tw::server::RunQueue(s.redis().pool()).read({"XPENDING", "tw:runs", "verifiers"});
        if (!p.items.empty() && p.items[0].integer > 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    s.killVerifier(doomed);
    EXPECT_EQ(call(c, "GET", "/v1/runs/" + first.id, "", ann.token).body["status"], "pending");
    s.startVerifier({"--claim-idle-seconds", "0.5"});
    const Answer a = outcome(c, ann, first.id);
    EXPECT_EQ(a.body["status"], "kept") << a.body.dump();
    EXPECT_EQ(a.body["best"], score);
    // Checked once: the queue is empty and the board holds the one run.
    EXPECT_EQ(tw::server::RunQueue(s.redis().pool()).read({"XLEN", "tw:runs"}).integer, 0);
    EXPECT_EQ(call(c, "GET", "/v1/leaderboards/" + kBoard + "/top").body["entries"].size(), 1u);
}

// A check that outlasts the claim time: its verifier keeps the claim, so the other workers (here two
// verifier pools of two) leave it alone and the run is checked once, not refused for stopping three times.
// The claim time leaves the keeper's beat (a third of it) room for a loaded machine's late wake-ups; the
// check lasts three claim times.
TEST_F(Runs, ACheckSlowerThanTheClaimTimeKeepsItsClaimAndIsCheckedOnce) {
    static constexpr int kClaimIdleMs = 1000;
    LiveServer s({"--rate", "0", "--check-frames-per-second", "0", "--clock-slack-seconds", "3600"});
    httplib::Client c("127.0.0.1", s.port());
    const Player ann = signUp(c, "Ann");
    const TicketAnswer t = ticket(c, ann);
    ASSERT_EQ(call(c, "POST", "/v1/runs", runBody(7, tw::writeReplay(played(t, ann.id, 300))), ann.token).status, 202);

    struct SlowCheck : tw::server::RunCheck {
        mutable std::atomic<int> calls{0};
        tw::server::Verdict verify(const std::string&, std::int64_t claimed) const override {
            ++calls;
            std::this_thread::sleep_for(std::chrono::milliseconds(3 * kClaimIdleMs));
            tw::server::Verdict v;
            v.accepted = true;
            v.reached = claimed;
            return v;
        }
    } slow;
    tw::server::VerifierPool::Options o;
    o.redis.fixed = {"127.0.0.1", s.redisPort()};
    o.redisPassword = s.redisPassword();
    o.jobs = 2;
    o.claimIdleMs = kClaimIdleMs;
    o.blockMs = 100;
    std::atomic<bool> stop{false};
    std::vector<std::thread> pools;
    for (const char* name : {"a", "b"})
        pools.emplace_back([&, name] {
            tw::server::VerifierPool::Options mine = o;
            mine.name = name;
            tw::server::VerifierPool(slow, mine).run(stop);
        });
    const Answer a = outcome(c, ann, t.id);
    stop = true;
    for (auto& p : pools) p.join();
    EXPECT_EQ(a.body["status"], "kept") << a.body.dump();
    EXPECT_EQ(slow.calls.load(), 1);
}

// A player's runs are charged what their checks cost (frames and the scene's boot) against a budget
// every server shares: a run that does not fit is refused with 429, Retry-After and its ticket still
// open; a refusal costs nothing, a run the full queue turned away is given back, and each player has
// a budget of their own.
TEST_F(Runs, TheCheckBudgetCountsFramesAcrossServersAndIsEachPlayersOwn) {
    const double shortCost = static_cast<double>(tw::server::checkCost(600));
    const double budget = 2.5 * shortCost, window = 36000, perSecond = budget / window;
    const std::vector<std::string> options = {"--rate",
                                              "0",
                                              "--clock-slack-seconds",
                                              "3600",
                                              "--max-queue",
                                              "1",
                                              "--check-budget-frames",
                                              std::to_string(budget),
                                              "--check-frames-per-second",
                                              std::to_string(perSecond)};
    LiveServer s(options);
    httplib::Client a("127.0.0.1", s.port()), b("127.0.0.1", s.startAnotherServer(options));
    tw::server::RunQueue queue(s.redis().pool());
    const Player ann = signUp(a, "Ann"), bob = signUp(a, "Bob");
    struct Posted {
        Answer answer;
        std::string ticket;
        std::int64_t frames = 0;
    };
    auto post = [&](httplib::Client& c, const Player& p, int frames) {
        const TicketAnswer t = ticket(c, p);
        const tw::Replay r = played(t, p.id, frames);
        return Posted{call(c, "POST", "/v1/runs", runBody(0, tw::writeReplay(r)), p.token), t.id, r.frameCount()};
    };
    auto emptyQueue = [&] { queue.read({"XTRIM", "tw:runs", "MAXLEN", "0"}); };

    const Posted first = post(a, ann, 600);
    ASSERT_EQ(first.answer.status, 202) << first.answer.body.dump();
    ASSERT_EQ(static_cast<double>(tw::server::checkCost(first.frames)), shortCost)
        << "the pilot's runs changed length: adjust";
    EXPECT_EQ(post(b, ann, 600).answer.status, 503); // the queue is full: given back
    emptyQueue();

    const Posted tooLong = post(b, ann, 4000);
    ASSERT_EQ(tooLong.answer.status, 429) << tooLong.answer.body.dump();
    EXPECT_NE(tooLong.answer.body.value("error", "").find("try again in"), std::string::npos);
    const double over = shortCost + static_cast<double>(tw::server::checkCost(tooLong.frames)) - budget;
    EXPECT_NEAR(std::stod(tooLong.answer.retryAfter), over / perSecond, over / perSecond * 0.02 + 1);
    EXPECT_EQ(queue.read({"HGET", "tw:run:{" + tooLong.ticket + "}", "state"}).text, "open");

    // Neither the 503 nor the 429 was charged: a second short run fits, on either server ...
    EXPECT_EQ(post(b, ann, 600).answer.status, 202);
    emptyQueue();
    // ... and then the budget is spent on both; Bob's is his own.
    const Posted third = post(a, ann, 600);
    EXPECT_EQ(third.answer.status, 429) << third.answer.body.dump();
    EXPECT_EQ(post(a, bob, 600).answer.status, 202);
}
