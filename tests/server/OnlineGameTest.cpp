// The game headless against a live server and verifier: sign-in, every run posted with its ticket and
// kept, the screens, a run the server could not take sent again at the next launch, a modded scene
// refused, a dead server.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "LiveServer.h"
#include "app/BootGame.h"
#include "app/HeadlessLoop.h"
#include "app/ReplaySession.h"
#include "platform/core/Engine.h"
#include "platform/services/OnlineGameServices.h"
#include "platform/services/OnlineRuns.h"
#include "platform/store/ProgressStore.h"
#include "platform/ui/ServiceOverlay.h"
#include "server/RunQueue.h"

using nlohmann::json;
using tw::test::LiveServer;

namespace {

const std::string kBoard = "CgkI_tumbleway_lb_bouncer";

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A temporary folder with the game's settings pointed at `url`.
struct GameFolder {
    std::string dir;
    explicit GameFolder(const std::string& url, double keepSeconds = 5) {
        char tmpl[] = "/tmp/tw-online-game-XXXXXX";
        dir = ::mkdtemp(tmpl);
        json settings = json::parse(readFile(TW_SOURCE_DIR "/content/settings.json"));
        settings["online"] = {{"url", url}, {"retrySeconds", 0.5}, {"keepSeconds", keepSeconds}};
        settings["player"]["name"] = "Runner";
        std::ofstream(dir + "/settings.json") << settings.dump(2);
    }
    ~GameFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// One launch of the game, in this process, with the autopilot playing landscape 1.
struct Game {
    std::unique_ptr<tw::Engine> game;
    tw::Engine& engine;
    tw::ReplaySession session;
    tw::HeadlessLoop loop{engine, 60};

    Game(const GameFolder& folder, const std::string& scenePath = tw::sourceScenePath(), bool autopilot = true)
        : game(tw::bootGame({.echoLog = false,
                             .scenePath = scenePath,
                             .settingsPath = folder.dir + "/settings.json",
                             .storePath = folder.dir + "/progress.db"})),
          engine(*game),
          session(pilot(autopilot)) {
        session.attach(engine, scenePath);
    }
    ~Game() { engine.module<tw::ProgressStore>().flush(); }
    static tw::ReplayOptions pilot(bool on) {
        tw::ReplayOptions o;
        o.autopilot = on;
        o.autopilotLandscape = 1;
        return o;
    }
    tw::OnlineGameServices& online() {
        return dynamic_cast<tw::OnlineGameServices&>(engine.module<tw::Services>().gameServices());
    }
    // Runs frames in steps of a second, letting each step's requests finish before the next (the
    // server's answers then arrive at the same frames every time).
    void play(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            loop.runFrames(60);
            settle();
        }
    }
    void settle() {
        while (online().busy() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        loop.runFrames(2); // the answers run on the main loop
    }
    // Plays on, a second of game at a time, until `done` or `realSeconds` of real time passed (the
    // provider asks for a run's outcome every 2 s of real time).
    template <class Done>
    bool playUntil(Done done, double realSeconds = 30) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            play(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    bool playUntilLogged(const std::string& part) {
        return playUntil([&] { return loggedPart(part); });
    }
    // Ends the run under way as the loss screen's "Restart" does: the scene loads again.
    void endRun() {
        engine.requestReload();
        loop.runFrames(1);
        settle();
    }
    tw::OnlineRuns& runs() { return engine.module<tw::OnlineRuns>(); }
    std::string notice() { return engine.module<tw::ServiceOverlay>().notice(); }
    // The provider's lines, for a failure's message.
    std::string servicesLines() const {
        std::string out;
        for (const auto& l : const_cast<tw::Engine&>(engine).log().lines())
            if (l.text.rfind("services: ", 0) == 0) out += l.text + "\n";
        return out;
    }
    bool logged(const std::string& line) const {
        for (const auto& l : const_cast<tw::Engine&>(engine).log().lines())
            if (l.text == line) return true;
        return false;
    }
    bool loggedPart(const std::string& part) const {
        for (const auto& l : const_cast<tw::Engine&>(engine).log().lines())
            if (l.text.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> overlayLines() { return engine.module<tw::ServiceOverlay>().screen().lines; }
};

json getJson(int port, const std::string& path) {
    httplib::Client c("127.0.0.1", port);
    auto r = c.Get(path.c_str());
    // No answer gives null and a body that isn't JSON gives a discarded value, rather than an
    // exception.
    return r ? json::parse(r->body, nullptr, false) : json();
}

// The game's runs take server time: the server lets game time pass real time (headless play is fast).
const std::vector<std::string> kServer = {"--rate", "0", "--check-frames-per-second", "0", "--clock-slack-seconds",
                                          "100000"};

} // namespace

TEST(OnlineGame, EveryRunGoesWithItsTicketAndTheServerKeepsItAndItsAchievements) {
    LiveServer s(kServer);
    s.startVerifier({"--claim-idle-seconds", "2"});
    GameFolder folder(s.url());
    std::string playerId;
    {
        Game g(folder);
        g.play(2);
        EXPECT_TRUE(g.logged("Authentication successful"));
        EXPECT_EQ(g.online().userName(), "Runner");
        playerId = g.online().userId();
        // The launch's first run began before there was a player: it has no ticket, and the player is told
        // so. The next ones have.
        EXPECT_FALSE(g.runs().current().has_value());
        EXPECT_EQ(g.notice(), tw::OnlineRuns::kOfflineRun);
        g.endRun();
        ASSERT_TRUE(g.runs().current().has_value());
        g.play(70); // past the first minute's achievement
        g.endRun();
        // On some seeds the autopilot loses inside those 70 s and plays again: every run it ended is kept.
        ASSERT_TRUE(g.playUntil([&] { return g.loggedPart("services: run kept: ") && g.runs().waiting() == 0; }))
            << "runs not kept: " << g.runs().waiting() << "\n"
            << g.servicesLines();
        EXPECT_FALSE(g.loggedPart("services: run refused"));
        ASSERT_TRUE(g.runs().current().has_value()) << "the run under way has its ticket";
        EXPECT_EQ(g.runs().current()->player, playerId);

        // The screens show what the server kept.
        g.online().showLeaderboard(kBoard);
        EXPECT_EQ(g.overlayLines(), std::vector<std::string>{"Loading..."}) << "the list comes later";
        g.settle();
        EXPECT_NE(g.overlayLines().at(0).find(". Runner  "), std::string::npos);

        // The token is kept owner-only beside the store and never logged.
        std::string tokenFile;
        for (const auto& e : std::filesystem::directory_iterator(folder.dir))
            if (e.path().filename().string().rfind("online-token-", 0) == 0) tokenFile = e.path().string();
        ASSERT_FALSE(tokenFile.empty());
        struct stat st {};
        ASSERT_EQ(::stat(tokenFile.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        const std::string token = readFile(tokenFile).substr(0, 97);
        EXPECT_FALSE(g.loggedPart(token.substr(33)));

        // The achievements screen shows what the server derived from the kept run (whether the run
        // lasted a minute depends on the ticket's seed: the Runs tests pin one that does).
        httplib::Client api("127.0.0.1", s.port());
        const json held = tw::test::call(api, "GET", "/v1/achievements", "", token).body["achievements"];
        ASSERT_TRUE(held.is_object());
        g.online().showAchievements();
        g.settle();
        const auto lines = g.overlayLines();
        const bool minute = held.contains("CgkI_tumbleway_ach_1min");
        EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(minute ? "[x]" : "[ ]") + " Hold on one minute"),
                  lines.end())
            << held.dump();
        EXPECT_EQ(
            std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("[x] ", 0) == 0; }),
            static_cast<std::ptrdiff_t>(held.size()))
            << held.dump();
        g.play(20); // the game closes in the middle of a run with points: that run is sent as it closes
        EXPECT_FALSE(g.loggedPart("services: run not sent")) << g.servicesLines();
    }
    // SIGKILL of both; the next launch signs in as the same player, its first run has a ticket at once,
    // and what the server keeps survived.
    const json before = getJson(s.port(), "/v1/leaderboards/" + kBoard + "/top");
    ASSERT_EQ(before["entries"].size(), 1u);
    s.restartAll();
    {
        Game g(folder);
        EXPECT_TRUE(g.runs().current().has_value()) << "the kept token asked for the first run's ticket";
        g.play(3);
        EXPECT_EQ(g.online().userId(), playerId);
        EXPECT_TRUE(g.playUntil([&] { return g.runs().waiting() == 0; })) << "the closing run was taken by the server";
    }
    const json after = getJson(s.port(), "/v1/leaderboards/" + kBoard + "/top");
    ASSERT_EQ(after["entries"].size(), 1u);
    EXPECT_GE(after["entries"][0]["score"], before["entries"][0]["score"]);
}

TEST(OnlineGame, ARunTheServerCouldNotTakeStaysInTheStoreAndIsSentAtTheNextLaunch) {
    LiveServer s(kServer);
    s.startVerifier({"--claim-idle-seconds", "2"});
    GameFolder folder(s.url());
    {
        Game g(folder);
        g.play(2);
        g.endRun();
        g.play(10);
        s.killServer();
        g.endRun(); // the server is away: the run stays in the outbox
        g.play(10);
    } // closing: neither can be sent
    {
        Game g(folder);
        EXPECT_EQ(g.runs().waiting(), 2u) << "both runs are kept in the progress file";
        s.startServer();
        ASSERT_TRUE(g.playUntil([&] { return g.runs().waiting() == 0; })) << g.servicesLines();
        EXPECT_EQ(std::count_if(g.engine.log().lines().begin(), g.engine.log().lines().end(),
                                [](const auto& l) { return l.text.rfind("services: run kept", 0) == 0; }),
                  2);
    }
}

// A game killed in the middle of a run leaves the progress file as it was between two frames: the run
// kept in it as it played goes at the next launch, as a run that ended there, on its own ticket.
TEST(OnlineGame, ARunCutByAKillIsSentAtTheNextLaunchAsItStood) {
    LiveServer s(kServer);
    s.startVerifier();
    GameFolder folder(s.url(), 0.001);
    const std::string cut = folder.dir + "-cut";
    tw::server::RunQueue queue(s.redis().pool());
    std::string ticket;
    {
        Game g(folder);
        g.play(2);
        g.endRun();
        ASSERT_TRUE(g.runs().current().has_value());
        ticket = g.runs().current()->id;
        g.play(20);
        EXPECT_EQ(queue.status(ticket)->state, "open") << "a run under way is not sent before its end";
        std::filesystem::copy(folder.dir, cut, std::filesystem::copy_options::recursive);
        s.killServer(); // this launch's own end of the run never reaches the server
    }
    std::filesystem::remove_all(folder.dir);
    std::filesystem::rename(cut, folder.dir);
    s.startServer();
    {
        Game g(folder);
        ASSERT_TRUE(g.playUntil([&] {
            return queue.status(ticket)->state != "pending" && queue.status(ticket)->state != "open";
        })) << g.servicesLines();
        const auto kept = queue.status(ticket);
        EXPECT_EQ(kept->state, "kept") << kept->reason;
        EXPECT_GT(kept->score, 0);
    }
}

TEST(OnlineGame, ARunOnAModdedSceneIsRefusedAndLeavesTheStore) {
    LiveServer s(kServer);
    s.startVerifier({"--claim-idle-seconds", "2"});
    GameFolder folder(s.url());
    // The same scene with one obstacle faster: another digest.
    std::filesystem::create_directory(folder.dir + "/scenes");
    for (const auto& e : std::filesystem::directory_iterator(TW_SOURCE_DIR "/content/scenes"))
        std::filesystem::copy(e.path(), folder.dir + "/scenes/" + e.path().filename().string());
    std::string world = readFile(folder.dir + "/scenes/world1.json");
    const auto at = world.find("\"speed\": 3");
    ASSERT_NE(at, std::string::npos);
    world.replace(at, 10, "\"speed\": 4");
    std::ofstream(folder.dir + "/scenes/world1.json") << world;

    Game g(folder, folder.dir + "/scenes/main.json");
    g.play(2);
    g.endRun();
    g.play(10);
    g.endRun();
    ASSERT_TRUE(g.playUntilLogged("services: run refused: ")) << g.servicesLines();
    EXPECT_TRUE(g.loggedPart("services: run refused: the run was played on another scene"));
    // The player hears of it, and the record stays on this device.
    EXPECT_EQ(g.notice().rfind("Not kept online: the run was played on another scene", 0), 0u) << g.notice();
    EXPECT_GT(g.engine.module<tw::ProgressStore>().getInt("Record"), 0);
    EXPECT_FALSE(g.loggedPart("services: run kept"));
    EXPECT_EQ(g.runs().waiting(), 0u);
    EXPECT_TRUE(getJson(s.port(), "/v1/leaderboards/" + kBoard + "/top")["entries"].empty());
}

// A ticket that comes while the player is still in the menu: the menu starts again with it, nothing played.
TEST(OnlineGame, ATicketThatComesBeforeTheRunBeganStartsTheRunOnIt) {
    LiveServer s(kServer);
    GameFolder folder(s.url());
    Game g(folder, tw::sourceScenePath(), false);
    EXPECT_FALSE(g.runs().current().has_value()) << "a first launch has no player yet";
    ASSERT_TRUE(g.playUntil([&] { return g.runs().current().has_value(); }, 20)) << g.servicesLines();
    EXPECT_TRUE(g.notice().empty()) << g.notice();
    EXPECT_FALSE(g.loggedPart("services: offline run"));
}

TEST(OnlineGame, ADeadServerFailsTheRequestsAndTheGamePlaysOn) {
    // A port where nothing answers: the connection is refused.
    GameFolder refused("http://127.0.0.1:" + std::to_string(tw::test::freePort()));
    {
        Game g(refused);
        g.play(3);
        EXPECT_FALSE(g.online().isSignedIn());
        EXPECT_TRUE(g.loggedPart("services: sign-in failed: no answer"));
        bool failed = false;
        g.online().authenticate([&](bool ok) { failed = !ok; });
        g.settle();
        EXPECT_TRUE(failed);
        g.play(3);
        EXPECT_GT(g.engine.module<tw::ProgressStore>().getInt("Record"), 0) << "the run went on";
        EXPECT_EQ(g.notice(), tw::OnlineRuns::kOfflineRun);
        EXPECT_TRUE(g.logged("services: offline run: no run ticket came before it began"));
    }

    // A server that takes the connection and never answers: the frames go on while the request waits.
    const int port = tw::test::freePort();
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(fd, 8), 0);
    GameFolder silent("http://127.0.0.1:" + std::to_string(port));
    {
        Game g(silent);
        g.loop.runFrames(600);
        EXPECT_GT(g.online().busy(), 0u) << "the sign-in is still waiting for its answer";
        EXPECT_FALSE(g.online().isSignedIn());
    } // closing the game cuts the request short
    ::close(fd);
}
