// The built game recording, replaying and hashing scripted runs of each landscape on the real scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "../../faults/ChildProcess.h"
#include "platform/physics/PhysicsVersion.h"

using namespace tw;
using tw::test::ChildProcess;
using tw::test::TempFolder;

namespace {

struct Result {
    // Stays -1 when the game does not exit normally, for example when a signal ends it.
    int exitCode = -1;
    std::string out;
    std::string err;
    std::string hash() const {
        std::smatch m;
        return std::regex_search(out, m, std::regex("state-hash = ([0-9a-f]{16})")) ? m[1].str() : "<none>";
    }
};

class ReplayRun : public ::testing::Test {
protected:
    TempFolder folder{"tw-replay"};
    std::string path(const std::string& name) const { return (folder.path / name).string(); }
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // game starts. An existing file is replaced.
    void write(const std::string& name, const std::string& text) const { std::ofstream(path(name)) << text; }

    // Each run starts from the same store: a copy of base.db when there is one (a replay holds input, not
    // the store it was recorded on).
    Result game(std::vector<std::string> args) const {
        // Removal errors land in ec instead of throwing. The -wal and -shm files are SQLite's
        // companions to the database; left behind, they would belong to the previous run's store
        // and not to the fresh copy. run.db itself stays after the call, which lets a test save it
        // as base.db.
        std::error_code ec;
        std::filesystem::remove(path("run.db"), ec);
        std::filesystem::remove(path("run.db-wal"), ec);
        std::filesystem::remove(path("run.db-shm"), ec);
        if (std::filesystem::exists(path("base.db"))) std::filesystem::copy_file(path("base.db"), path("run.db"));
        // The program and the common options go in front, so each test passes only what is
        // particular to its run.
        args.insert(args.begin(), {TW_BINARY, "--headless", "--store", "run.db"});
        ChildProcess child(args, folder.path);
        Result r;
        while (auto line = child.readLine()) r.out += *line + "\n";
        // Waiting comes after the output has been read to its end, since a child blocked on a full
        // pipe would never exit.
        const int status = child.wait();
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = child.stderrText();
        return r;
    }

    // Starts landscape `n` with the buttons, then plays 20 s with the stick and jumps.
    static std::string landscapeScript(int n) {
        // The run steps add up to 2 + 0.5 + 6 + 11.5 = 20 seconds. Jump is held once for half a
        // second and once for three frames, and the last 11.5 seconds pass with the stick centred
        // and the button free.
        return "frames 2\nclick Buttons/Play\nframes 5\nclick Level" + std::to_string(n) +
               "\nrun 2\naxis Horizontal 0.5\nhold Jump\nrun 0.5\nfree Jump\naxis Horizontal -0.3\nrun 6\n"
               "hold Jump\nframes 3\nfree Jump\naxis Horizontal 0\nrun 11.5\n";
    }
};

} // namespace

TEST_F(ReplayRun, EachLandscapeReplaysToTheSameStateAndTheSameSeedRunsAlike) {
    // Every landscape open, as after buying them.
    write("open.tws", "put Round 1\nput Round2 1\n");
    // No base.db exists yet, so this run builds its store from nothing. It must be copied before
    // the next game() call, which deletes run.db; from then on each run starts with the landscapes
    // open.
    ASSERT_EQ(game({"--script", "open.tws"}).exitCode, 0);
    std::filesystem::copy_file(path("run.db"), path("base.db"));
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE("landscape " + std::to_string(n));
        const std::string script = "landscape" + std::to_string(n) + ".tws";
        write(script, landscapeScript(n));
        const Result recorded = game({"--seed", "7", "--script", script, "--record", "run.twr", "--state-hash"});
        ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
        ASSERT_NE(recorded.hash(), "<none>") << recorded.out;
        // The same seed and script without --record must agree, so recording may not disturb the
        // run.
        const Result again = game({"--seed", "7", "--script", script, "--state-hash"});
        EXPECT_EQ(again.hash(), recorded.hash());
        // Neither seed nor script is given here: both the seed and the input have to come from the
        // file.
        const Result replayed = game({"--replay", "run.twr", "--state-hash"});
        ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
        EXPECT_EQ(replayed.hash(), recorded.hash());
        // The run did something: another seed or no input ends elsewhere.
        const Result idle = game({"--seed", "7", "--frames", "5", "--state-hash"});
        EXPECT_NE(idle.hash(), recorded.hash());
    }
}

// A replay carries the store values its run began from: a run on an opened store replays on an empty one.
TEST_F(ReplayRun, AReplayBeginsFromTheStoreValuesItWasRecordedFrom) {
    write("open.tws", "put Round 1\nput Round2 1\nput gold 77\n");
    ASSERT_EQ(game({"--script", "open.tws"}).exitCode, 0);
    std::filesystem::copy_file(path("run.db"), path("base.db"));
    write("night.tws", landscapeScript(4));
    const Result recorded = game({"--seed", "3", "--script", "night.tws", "--record", "night.twr", "--state-hash"});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    std::ifstream in(path("night.twr"));
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // The line breaks on both sides make this match a whole line, so a longer value such as 770
    // for gold would not pass for 77.
    EXPECT_NE(text.find("\nstart Round2 1\n"), std::string::npos) << text.substr(0, 300);
    EXPECT_NE(text.find("\nstart gold 77\n"), std::string::npos) << text.substr(0, 300);
    // With base.db gone, game() starts the replay without a store, so the opened rounds and the
    // gold can come only from the file's start lines.
    std::filesystem::remove(path("base.db"));
    const Result replayed = game({"--replay", "night.twr", "--state-hash"});
    ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
    EXPECT_EQ(replayed.hash(), recorded.hash());
}

TEST_F(ReplayRun, TheAutopilotsRunReplaysWithoutIt) {
    const Result recorded = game({"--autopilot", "--frames", "2400", "--record", "pilot.twr", "--state-hash"});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    std::ifstream in(path("pilot.twr"));
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("\npointer down "), std::string::npos) << "the pilot clicked nothing";
    EXPECT_NE(text.find(" 1\n"), std::string::npos) << "the pilot never jumped";
    // Runs without --autopilot, so the clicks and jumps must come from the recorded input.
    const Result replayed = game({"--replay", "pilot.twr", "--state-hash"});
    ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
    EXPECT_EQ(replayed.hash(), recorded.hash());
}

TEST_F(ReplayRun, AReplayOfAnotherSceneOrABrokenFileStopsWithExitTwo) {
    write("tiny.json", R"({ "scene": "main", "objects": [ { "name": "Box", "position": [1, 2, 3] } ] })");
    write("s.tws", "frames 3\n");
    ASSERT_EQ(game({"--scene", "tiny.json", "--script", "s.tws", "--record", "tiny.twr"}).exitCode, 0);
    // Shows that the replay plays on its own scene, so the refusal below is down to the changed
    // scene.
    EXPECT_EQ(game({"--scene", "tiny.json", "--replay", "tiny.twr"}).exitCode, 0);

    // One coordinate goes from 3 to 4 under the same scene name, which is enough to change the
    // digest.
    write("tiny.json", R"({ "scene": "main", "objects": [ { "name": "Box", "position": [1, 2, 4] } ] })");
    const Result other = game({"--scene", "tiny.json", "--replay", "tiny.twr"});
    EXPECT_EQ(other.exitCode, 2);
    EXPECT_NE(other.err.find("replay: tiny.twr was recorded on another scene (digest "), std::string::npos)
        << other.err;

    write("cut.twr", "tumbleway-replay 2\nphysics " + std::to_string(kPhysicsVersion) + "\nseed 1\n");
    const Result cut = game({"--scene", "tiny.json", "--replay", "cut.twr"});
    EXPECT_EQ(cut.exitCode, 2);
    EXPECT_NE(cut.err.find("cut.twr: line 4: the file ends early: expected platform"), std::string::npos) << cut.err;
    // The version in the first line decides the refusal, before the absent physics line could be
    // reported.
    write("old.twr", "tumbleway-replay 1\nseed 1\nplatform standalone\nscene 00000000000000ff\naxes\nbuttons\nend 0\n");
    const Result old = game({"--scene", "tiny.json", "--replay", "old.twr"});
    EXPECT_EQ(old.exitCode, 2);
    EXPECT_NE(old.err.find("old.twr is a version-1 replay; this build plays version 2"), std::string::npos) << old.err;
    const Result missing = game({"--scene", "tiny.json", "--replay", "nothing.twr"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("replay: cannot open 'nothing.twr'"), std::string::npos) << missing.err;
}
