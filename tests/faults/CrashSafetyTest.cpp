// The game killed with SIGKILL at random frames: the store must reopen cleanly every time, with each key
// holding what was committed before the kill. A headless run commits at most once per 1/60 s of real time,
// so the file holds one whole frame of the run, no later than the one being run at the kill.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "platform/core/Log.h"
#include "platform/store/ProgressStore.h"

using namespace tw;
using tw::test::ChildProcess;
using tw::test::TempFolder;

namespace {

constexpr int kTrials = 50;
constexpr int kFramesPerRun = 400;

// Frame k of trial t sets gold = Record = t * 1000 + k and a text that names the same number, then
// prints the gold; the three keys change together, in one transaction whenever the frame commits.
std::string crashScript(int trial) {
    std::string s;
    for (int k = 1; k <= kFramesPerRun; ++k) {
        const std::string v = std::to_string(trial * 1000 + k);
        s += "put gold " + v + "\nput Record " + v + "\nput Music \"v" + v + "\"\nframes 1\nstore gold\n";
    }
    // Then it goes on without writing, so the kill still finds it running.
    return s + "run 600\n";
}

int valueOf(const std::string& line) {
    const std::string prefix = "store gold = ";
    if (line.rfind(prefix, 0) != 0) return -1;
    return std::stoi(line.substr(prefix.size()));
}

std::string storeLines(const Log& log) {
    std::string s;
    for (const auto& l : log.lines())
        if (l.text.rfind("store: ", 0) == 0) s += l.text + "\n";
    return s;
}

} // namespace

TEST(CrashSafety, KilledAtRandomFramesTheStoreReopensWithWhatWasCommitted) {
    TempFolder folder("tw-crash");
    const std::string storePath = (folder.path / "progress.db").string();
    std::mt19937 rng(20240611);
    int previous = -1; // what the store held after the last trial
    int killedFrameKept = 0;
    for (int trial = 1; trial <= kTrials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const std::string scriptPath = (folder.path / "crash.tws").string();
        std::ofstream(scriptPath) << crashScript(trial);
        const int killAt = std::uniform_int_distribution<int>(1, 300)(rng);
        const int delayMicros = std::uniform_int_distribution<int>(0, 3000)(rng);

        ChildProcess child({TW_BINARY, "--headless", "--store", storePath, "--script", scriptPath}, folder.path);
        int last = -1; // the last value the child reported as committed
        while (auto line = child.readLine()) {
            last = std::max(last, valueOf(*line));
            if (last == trial * 1000 + killAt) break;
        }
        ASSERT_EQ(last, trial * 1000 + killAt) << "the child stopped early:\n" << child.stderrText();
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros));
        child.kill(SIGKILL);
        while (auto line = child.readLine()) last = std::max(last, valueOf(*line));
        const int status = child.wait();
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended before the kill";
        // Opening the file the previous kill left must not have found anything to move aside.
        EXPECT_EQ(child.stderrText().find("store: "), std::string::npos) << child.stderrText();

        Log log;
        log.setEcho(false);
        ProgressStore store(log);
        store.open(storePath);
        EXPECT_EQ(storeLines(log), "") << "after the kill at frame " << killAt;
        EXPECT_FALSE(store.inMemoryOnly());
        const int gold = store.getInt("gold", -1);
        EXPECT_TRUE(gold > trial * 1000 && gold <= last + 1) << "gold " << gold << ", last run " << last;
        EXPECT_EQ(store.getInt("Record", -1), gold) << "one frame's keys were split";
        EXPECT_EQ(store.getString("Music"), "v" + std::to_string(gold));
        EXPECT_NE(gold, previous);
        previous = gold;
        killedFrameKept += gold == last + 1;
    }
    std::printf("crash trials: %d kills, every store reopened clean; the killed frame's commit landed in %d\n", kTrials,
                killedFrameKept);
}
