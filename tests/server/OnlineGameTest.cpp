// The game headless against a live server: sign-in, records posted with the run's replay and read back,
// an achievement, the screens, a modded scene refused, a restart of the server and Redis, a dead server.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "LiveServer.h"
#include "app/BootGame.h"
#include "app/HeadlessLoop.h"
#include "app/ReplaySession.h"
#include "platform/core/Engine.h"
#include "platform/services/OnlineGameServices.h"
#include "platform/store/ProgressStore.h"
#include "platform/ui/ServiceOverlay.h"

using nlohmann::json;
using tw::test::LiveServer;

namespace {

const std::string kBoard = "CgkI_tumbleway_lb_bouncer";
const std::string kAchievement = "CgkI_tumbleway_ach_500";

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A temporary folder with the game's settings pointed at `url`.
struct GameFolder {
    std::string dir;
    explicit GameFolder(const std::string& url) {
        char tmpl[] = "/tmp/tw-online-game-XXXXXX";
        dir = ::mkdtemp(tmpl);
        json settings = json::parse(readFile(TW_SOURCE_DIR "/content/settings.json"));
        settings["online"] = {{"url", url}, {"scoreIntervalSeconds", 0}};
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
    tw::ReplaySession session{pilot()};
    tw::HeadlessLoop loop{engine, 60};

    Game(const GameFolder& folder, const std::string& scenePath = tw::sourceScenePath())
        : game(tw::bootGame({.echoLog = false,
                             .scenePath = scenePath,
                             .settingsPath = folder.dir + "/settings.json",
                             .storePath = folder.dir + "/progress.db"})),
          engine(*game) {
        session.attach(engine, scenePath);
    }
    ~Game() { engine.module<tw::ProgressStore>().flush(); }
    static tw::ReplayOptions pilot() {
        tw::ReplayOptions o;
        o.autopilot = true;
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
    return r ? json::parse(r->body, nullptr, false) : json();
}

} // namespace

TEST(OnlineGame, RecordsAchievementsAndScreensReachTheServerAndSurviveItsRestart) {
    LiveServer s({"--rate", "0", "--verifies-per-minute", "0"});
    GameFolder folder(s.url());
    std::int32_t record = 0;
    std::string playerId;
    {
        Game g(folder);
        g.play(20);
        EXPECT_TRUE(g.logged("Authentication successful"));
        EXPECT_TRUE(g.online().isSignedIn());
        EXPECT_EQ(g.online().userName(), "Runner");
        playerId = g.online().userId();
        record = g.engine.module<tw::ProgressStore>().getInt("Record");
        ASSERT_GT(record, 5);
        EXPECT_TRUE(g.logged("Reported score successfully"));
        EXPECT_FALSE(g.logged("Failed to report score"));

        // An achievement, reported as the controller does; its repeats cost no request.
        g.online().reportProgress(kAchievement, 100.0);
        g.online().reportProgress(kAchievement, 100.0);
        g.settle();
        EXPECT_TRUE(g.logged("services: achievement unlocked: Score 500 points"));

        g.online().showLeaderboard(kBoard);
        EXPECT_EQ(g.overlayLines(), std::vector<std::string>{"Loading..."})
            << "the list comes later, not in this frame";
        g.settle();
        EXPECT_EQ(g.overlayLines().at(0), "1. Runner  " + std::to_string(record) + "  (you)");
        g.online().showAchievements();
        g.settle();
        const auto lines = g.overlayLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "[x] Score 500 points"), lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(), "[ ] Score 1000 points"), lines.end());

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
    }
    const json top = getJson(s.port(), "/v1/leaderboards/" + kBoard + "/top?limit=10");
    ASSERT_EQ(top["entries"].size(), 1u);
    EXPECT_EQ(top["entries"][0]["score"], record);
    EXPECT_EQ(top["entries"][0]["name"], "Runner");

    // SIGKILL of both; the next launch signs in as the same player and finds everything.
    s.restartAll();
    {
        Game g(folder);
        g.play(2);
        EXPECT_TRUE(g.logged("Authentication successful"));
        EXPECT_EQ(g.online().userId(), playerId);
        g.online().showAchievements();
        g.settle();
        const auto lines = g.overlayLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "[x] Score 500 points"), lines.end());
    }
    EXPECT_EQ(getJson(s.port(), "/v1/leaderboards/" + kBoard + "/top")["entries"][0]["score"], record);
}

TEST(OnlineGame, ARunOnAModdedSceneIsRefused) {
    LiveServer s({"--rate", "0", "--verifies-per-minute", "0"});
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
    g.play(8);
    EXPECT_TRUE(g.logged("Authentication successful"));
    EXPECT_TRUE(g.logged("Failed to report score"));
    EXPECT_FALSE(g.logged("Reported score successfully"));
    EXPECT_TRUE(g.loggedPart("services: score not kept: replay was recorded on another scene"));
    EXPECT_TRUE(getJson(s.port(), "/v1/leaderboards/" + kBoard + "/top")["entries"].empty());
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

TEST(OnlineGame, TheGamePlaysOnWhileRedisIsDownAndPostsAgainOnceItIsBack) {
    LiveServer s({"--rate", "0", "--verifies-per-minute", "0"});
    GameFolder folder(s.url());
    Game g(folder);
    g.play(4);
    ASSERT_TRUE(g.online().isSignedIn());
    EXPECT_FALSE(g.logged("Failed to report score"));
    s.killRedis();
    g.play(3);
    EXPECT_TRUE(g.logged("Failed to report score"));
    EXPECT_TRUE(g.logged("services: score not kept: storage unavailable"));
    s.startRedis();
    const std::size_t before = g.engine.log().lines().size();
    g.play(3);
    bool reportedAfter = false;
    const auto& lines = g.engine.log().lines();
    for (std::size_t i = before; i < lines.size(); ++i)
        reportedAfter = reportedAfter || lines[i].text == "Reported score successfully";
    EXPECT_TRUE(reportedAfter);
    const std::int32_t record = g.engine.module<tw::ProgressStore>().getInt("Record");
    EXPECT_EQ(getJson(s.port(), "/v1/leaderboards/" + kBoard + "/top")["entries"][0]["score"], record);
}
