#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/Log.h"
#include "platform/store/ProgressStore.h"

using namespace tw;
namespace fs = std::filesystem;

namespace {

// Runs the built game on a one-object scene in a fresh folder; stdout and stderr are kept apart.
struct AppRun : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("tw_app_" + std::to_string(::getpid()) + "_" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::string out, err;

    AppRun() {
        fs::remove_all(dir);
        fs::create_directories(dir);
        write("scene.json", R"({ "scene": "main", "objects": [ { "name": "Box", "position": [1, 2, 3] } ] })");
    }
    ~AppRun() override { fs::remove_all(dir); }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    int run(const std::string& args, const std::string& stdinText = "") {
        write("stdin.txt", stdinText);
        const std::string cmd = "cd '" + dir.string() + "' && '" + TW_BINARY + "' --store store.db " + args +
                                " < stdin.txt > out.txt 2> err.txt";
        const int status = std::system(cmd.c_str());
        out = read("out.txt");
        err = read("err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int script(const std::string& text) {
        write("s.tws", text);
        return run("--headless --scene scene.json --script s.tws");
    }
    std::string stored(const std::string& key) {
        Log log;
        log.setEcho(false);
        ProgressStore store(log);
        store.open((dir / "store.db").string());
        return store.has(key) ? std::to_string(store.getInt(key)) : "<absent>";
    }
};

} // namespace

TEST_F(AppRun, AFailingLineExitsTwoAfterCommittingTheStore) {
    EXPECT_EQ(script("put gold 7\nprint Box\nprint Nobody\nput gold 9\n"), 2);
    EXPECT_EQ(out, "Box active=1 position=(1, 2, 3)\n");
    EXPECT_EQ(err, "script:3: error: no live object matches 'Nobody'\n");
    EXPECT_EQ(stored("gold"), "7");
}

TEST_F(AppRun, AnUnreadableLineStopsTheScriptBeforeAnythingRuns) {
    EXPECT_EQ(script("put gold 7\nframes 1\nframes twice\n"), 2);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "script:3: error: frames: 'twice' is not a whole number from 0 to 2147483647\n");
    EXPECT_EQ(stored("gold"), "<absent>");
}

TEST_F(AppRun, TheEndOfTheScriptAndQuitCommitAndExitZero) {
    EXPECT_EQ(script("put gold 3\nquit\nput gold 4\n"), 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(stored("gold"), "3");
    EXPECT_EQ(run("--headless --scene scene.json --script -", "put Record 12\nstore Record\n"), 0);
    EXPECT_EQ(out, "store Record = 12\n");
    EXPECT_EQ(stored("Record"), "12");
}

TEST_F(AppRun, HeadlessFramesRunQuietlyAndExitZero) {
    EXPECT_EQ(run("--headless --scene scene.json --frames 3"), 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(out, "");
}

// Frames, scripts and screenshots never need a window; the game alone opens one, and without a display it
// says so in one line and exits non-zero.
TEST_F(AppRun, ScreenshotsNeedNoDisplayAndTheWindowSaysWhenThereIsNone) {
    EXPECT_EQ(run("--scene scene.json --frames 3"), 0);
    EXPECT_EQ(err, "");
    const std::string windowed = "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" +
                                 TW_BINARY + "' --store store.db --scene scene.json > out.txt 2> err.txt";
    const int status = std::system(windowed.c_str());
    err = read("err.txt");
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("no display"), std::string::npos) << err;
    EXPECT_EQ(run("--scene scene.json --frames 1 --screenshot shot.png"), 0);
    EXPECT_GT(fs::file_size(dir / "shot.png"), 100u);
    EXPECT_EQ(read("shot.png").substr(1, 3), "PNG");
    EXPECT_EQ(run("--scene scene.json --frames 1 --screenshot nofolder/shot.png"), 1); // an output fault
    EXPECT_NE(err.find("screenshot: nofolder/shot.png: "), std::string::npos) << err;
}

TEST_F(AppRun, BadInputExitsTwoBeforeTheFirstFrame) {
    write("broken.json", R"({ "scene": "main", "objects": [ { "name": )");
    write("bad-settings.json", "[1, 2");
    struct Case {
        std::string args, says;
    };
    const std::vector<Case> cases = {
        {"--headless --scene missing.json --frames 1", "missing.json"},
        {"--headless --scene broken.json --frames 1", "broken.json: "},
        {"--headless --scene scene.json --settings bad-settings.json --frames 1", "bad-settings.json: "},
        {"--headless --scene scene.json --script none.tws", "script: cannot open 'none.tws'"},
        {"--headless --scene scene.json --script .", "script: '.' is a folder, not a file"},
        {"--headless --fps 0", "--fps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(run(c.args), 2);
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(out.find("tumbleway: no window"), std::string::npos);
    }
}

// The menu's Exit quits at once with the store committed, what its own frame wrote included: the next
// launch on the same store finds the share reward, the music switched off and the gold; nothing after
// the Exit ran.
TEST_F(AppRun, TheMenusExitCommitsWhatTheNextLaunchReads) {
    const std::string game =
        "--headless --scene '" + std::string(TW_SOURCE_DIR) + "/content/scenes/main.json' --script ";
    write("first.tws",
          "put gold 40\nframes 2\nclick ShareButton\nclick Buttons/Music\nput Record 9\nclick Buttons/Exit\n"
          "print GameCentr:GameCentr.gold\nput gold 1\n");
    EXPECT_EQ(run(game + "first.tws"), 0) << err;
    EXPECT_EQ(out, "");
    EXPECT_EQ(stored("gold"), "540");
    EXPECT_EQ(stored("Sharing"), "1");
    EXPECT_EQ(stored("Record"), "9");
    write("second.tws", "frames 2\nstore Music\nvolume\nprint Comp500\nprint GameCentr:GameCentr.gold\n");
    EXPECT_EQ(run(game + "second.tws"), 0) << err;
    EXPECT_EQ(out,
              "store Music = off\nvolume = 0\nComp500 active=1 position=(0, 0, 0)\nGameCentr:GameCentr.gold = 540\n");
}

// A window run takes its seed from the clock: its log line and its recording name the same seed, two
// launches get two seeds, and --seed keeps the one given. The window opens on SDL's dummy drivers and
// closes on a SIGTERM sent once the seed line is out (a slow machine or a sanitizer build may take seconds
// to get there), or after 30 s.
TEST_F(AppRun, AWindowRunsSeedComesFromTheClockAndIsLoggedAndRecorded) {
    struct Seeds {
        std::string logged, recorded;
    };
    auto windowed = [&](const std::string& name, const std::string& args) {
        const std::string cmd = "cd '" + dir.string() + "' && { SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" +
                                TW_BINARY + "' --verbose --store store.db --scene scene.json --record " + name +
                                ".twr " + args + " > " + name +
                                ".txt 2>&1 & pid=$!; for i in $(seq 300); do grep -q 'Seed: ' " + name +
                                ".txt && break; sleep 0.1; done; kill -TERM $pid; wait $pid; }";
        [[maybe_unused]] const int status = std::system(cmd.c_str());
        auto after = [](const std::string& text, const std::string& mark) {
            const auto at = text.find(mark);
            if (at == std::string::npos) return std::string("<none>");
            const auto from = at + mark.size();
            return text.substr(from, text.find_first_not_of("0123456789", from) - from);
        };
        return Seeds{after(read(name + ".txt"), "Seed: "), after(read(name + ".twr"), "\nseed ")};
    };
    const Seeds first = windowed("first", "");
    const Seeds second = windowed("second", "");
    const Seeds given = windowed("given", "--seed 4242");
    EXPECT_NE(first.logged, "<none>") << read("first.txt");
    EXPECT_EQ(first.logged, first.recorded);
    EXPECT_EQ(second.logged, second.recorded);
    EXPECT_NE(first.logged, second.logged);
    EXPECT_EQ(given.logged, "4242");
    EXPECT_EQ(given.recorded, "4242");
    // The seed line is not a problem: only --verbose shows it in a window.
    // Headless keeps seed 1.
    EXPECT_EQ(run("--headless --scene scene.json --frames 2 --record headless.twr"), 0);
    EXPECT_NE(read("headless.twr").find("\nseed 1\n"), std::string::npos);
}

// The menu differs per platform: a quit button has no meaning on iOS or in a browser page.
TEST_F(AppRun, EachPlatformsMenuShowsOnlyWhatMeansSomethingThere) {
    const std::string game =
        "--headless --scene '" + std::string(TW_SOURCE_DIR) + "/content/scenes/main.json' --script s.tws";
    write("s.tws", "frames 2\nprint Buttons/Exit\nprint Buttons/Play\nprint Buttons/Music\nprint ShareButton\n");
    const std::pair<const char*, int> cases[] = {{"android", 1}, {"ios", 0}, {"standalone", 1}, {"webgl", 0}};
    for (const auto& [platform, exitShown] : cases) {
        ASSERT_EQ(run(game + " --platform " + platform), 0) << platform << ": " << err;
        EXPECT_NE(out.find("Buttons/Exit active=" + std::to_string(exitShown)), std::string::npos) << platform << ":\n"
                                                                                                   << out;
        for (const char* shown : {"Buttons/Play active=1", "Buttons/Music active=1", "ShareButton active=1"})
            EXPECT_NE(out.find(shown), std::string::npos) << platform << ": " << shown;
    }
}
