// The built game's exits under bad inputs, refused outputs and signals: every input of the five kinds is read
// with the same guards (exit 2, the file named, before the first frame), a numeric line that would overflow a
// frame count is refused, a replay naming undeclared input is refused, an output the disk refuses is exit 1 and
// leaves nothing half-written, and SIGTERM commits the store before the game ends. Every file and device the
// game is pointed at is made by the test in its own folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../support/StoreFiles.h"
#include "../support/Tmpfs.h"
#include "ChildProcess.h"
#include "platform/core/Log.h"
#include "platform/store/ProgressStore.h"

using namespace tw;
using tw::test::ChildProcess;
using tw::test::readFile;
using tw::test::TempFolder;
using tw::test::Tmpfs;
using tw::test::writeFile;
namespace fs = std::filesystem;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The outcome of one finished run of the game. `status` is the raw wait status, not the exit code:
// on Linux an exit with 2 is held as 512, so tests compare through exitedWith.
struct GameRun {
    int status = -1;
    std::vector<std::string> out;
    std::string err;
    // WIFEXITED has to hold first, because WEXITSTATUS means something only after a normal exit. A
    // child ended by a signal therefore matches no code at all.
    bool exitedWith(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

// Lets a failed check end in `<< run` and show the whole run. The number printed is the raw wait
// status, so exit code 1 appears as 256.
std::ostream& operator<<(std::ostream& os, const GameRun& r) {
    os << "exit status " << r.status << "\nstdout:\n";
    for (const auto& l : r.out) os << "  " << l << "\n";
    return os << "stderr:\n" << r.err;
}

// GoogleTest builds a new fixture for each test, so each one starts with an empty folder and no
// store. Runs within one test share progress.db and see what earlier runs left in it.
class HonestExits : public ::testing::Test {
protected:
    TempFolder folder{"tw-exits"};
    std::unique_ptr<Tmpfs> tmpfs; // after the folder, so it is unmounted first

    fs::path at(const std::string& name) const { return folder.path / name; }
    std::string store() const { return at("progress.db").string(); }

    // Runs the game to its end and collects everything it said. Stdout is read to the end before
    // the wait, since a child blocked on a full pipe would never exit; stderr is read after the
    // wait, when the file is complete. With an empty `input` the child keeps the test's own stdin.
    GameRun game(std::vector<std::string> args, const fs::path& input = {}) {
        // These go in front of the caller's arguments because ChildProcess executes args[0], so
        // the binary must come first.
        args.insert(args.begin(), {TW_BINARY, "--headless", "--store", store()});
        GameRun run;
        ChildProcess child(args, folder.path, input);
        while (auto line = child.readLine()) run.out.push_back(*line);
        run.status = child.wait();
        run.err = child.stderrText();
        return run;
    }
    // The file name is fixed, so a second call in the same test overwrites the first script. Run
    // the game on one text before asking for the next.
    fs::path script(const std::string& text) {
        writeFile(at("run.tws"), text);
        return at("run.tws");
    }
};

// ---- Inputs: one reader, one set of guards ----

struct BadInput {
    const char* name;
    const char* says; // after the path
    // Creates the bad input at the given path. False means the system refused, with errno still
    // telling why; making a device node, for one, usually needs privileges.
    std::function<bool(const std::string& at)> make;
};

const BadInput kBadInputs[] = {
    {"Folder", "is a folder, not a file", [](const std::string& p) { return fs::create_directory(p); }},
    {"Fifo", "is a named pipe (FIFO), not a file", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; }},
    {"ZeroDevice", "is a character device, not a file",
     [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0; }},
    {"OverTheLimit", "is larger than 64 MiB",
     [](const std::string& p) {
         // resize_file changes a file that exists and does not create one, so an empty file is
         // made first.
         std::ofstream(p).close();
         // 64 << 20 is 67108864, so the file is 67108865 bytes long: a single byte over the limit,
         // which also catches a guard that is off by one in the lenient direction.
         fs::resize_file(p, (64u << 20) + 1); // sparse: costs nothing on disk
         return true;
     }},
};

// One way of handing the game a file to read; `args` builds the options around the path, and
// game() adds the common ones.
struct InputKind {
    const char* name;
    std::function<std::vector<std::string>(const std::string& path)> args;
};

const InputKind kInputKinds[] = {
    {"Script",
     [](const std::string& p) {
         return std::vector<std::string>{"--script", p};
     }},
    {"Settings",
     [](const std::string& p) {
         return std::vector<std::string>{"--frames", "1", "--settings", p};
     }},
    {"Replay",
     [](const std::string& p) {
         return std::vector<std::string>{"--replay", p};
     }},
    {"Scene",
     [](const std::string& p) {
         return std::vector<std::string>{"--frames", "1", "--scene", p};
     }},
};

// Crosses each bad input with each kind, 4 x 4 = 16 pairs. Each pair has its own path, such as
// "Script-Folder", so nothing has to be removed between them.
TEST_F(HonestExits, EveryInputKindRefusesFoldersDevicesPipesAndHugeFilesWithExitTwo) {
    for (const BadInput& bad : kBadInputs) {
        for (const InputKind& kind : kInputKinds) {
            SCOPED_TRACE(std::string(kind.name) + " " + bad.name);
            const std::string path = at(std::string(kind.name) + "-" + bad.name).string();
            if (!bad.make(path)) {
                // Only this pair is skipped, so a user who may not create devices still gets the
                // other checks.
                std::cout << "skipped " << kind.name << " " << bad.name << ": " << std::strerror(errno) << "\n";
                continue;
            }
            // Opening a pipe that has no writer blocks, and a device can be read without end, so a
            // refusal must come from looking at the file type first. The time is compared once the
            // run has ended; it does not cut a run short.
            const auto started = std::chrono::steady_clock::now();
            const GameRun run = game(kind.args(path));
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
            EXPECT_TRUE(run.exitedWith(2)) << run;
            EXPECT_TRUE(contains(run.err, "'" + path + "' " + bad.says)) << run;
            EXPECT_TRUE(run.out.empty()) << run;
        }
    }
}

// Here the file arrives as the child's stdin, so the message speaks of standard input instead of a
// path. The sparse file has a size that can be asked for, while the endless device does not, so
// for that one the limit has to be noticed during reading.
TEST_F(HonestExits, AScriptOnStandardInputHasTheSameLimit) {
    const std::string huge = at("huge.tws").string();
    std::ofstream(huge).close();
    fs::resize_file(huge, (64u << 20) + 1);
    std::vector<std::string> inputs = {huge};
    const std::string zero = at("zero").string();
    if (::mknod(zero.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0) inputs.push_back(zero); // endless
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        const GameRun run = game({"--script", "-"}, input);
        EXPECT_TRUE(run.exitedWith(2)) << run;
        EXPECT_TRUE(contains(run.err, "script: standard input is larger than 64 MiB")) << run;
    }
}

// ---- Numbers that would overflow a frame count ----

TEST_F(HonestExits, RunLinesBeyondAnyFrameCountAreRefusedWithTheirLine) {
    // 1e308 is still a finite double but far beyond any 64-bit count. 1e300 * 1e10 is 1e310, past
    // the largest double of about 1.8e308, so that product becomes infinite. The expected line is
    // that of `run`: the `fps` line before it is accepted.
    const std::pair<const char*, const char*> cases[] = {
        {"run 1e308\n", "script:1: error: run: "},
        {"fps 1e300\nrun 1e300\n", "script:2: error: run: "},
        {"fps 1e300\nrun 1e10\n", "script:2: error: run: "},
    };
    for (const auto& [text, says] : cases) {
        SCOPED_TRACE(text);
        const GameRun run = game({"--script", script(text).string()});
        EXPECT_TRUE(run.exitedWith(2)) << run;
        EXPECT_TRUE(contains(run.err, says)) << run;
        EXPECT_TRUE(contains(run.err, "frames")) << run;
    }
}

// ---- A replay naming input the scene does not declare ----

TEST_F(HonestExits, AReplayNamingUndeclaredInputIsRefused) {
    // The replay is recorded by the game itself and then changed in one place, so the renamed
    // input is the only thing that can cause the refusal.
    const std::string replay = at("run.twr").string();
    ASSERT_TRUE(game({"--frames", "3", "--record", replay}).exitedWith(0));
    const std::string text = readFile(replay);
    const std::pair<const char*, const char*> renames[] = {{"axes Horizontal", "axes Sideways"},
                                                           {"buttons Jump", "buttons Leap"}};
    for (const auto& [from, to] : renames) {
        SCOPED_TRACE(to);
        std::string edited = text;
        // The newlines on both sides make the match a whole line, so "axes Horizontal" followed by
        // more names would not match. `where` is the position of the leading newline, hence the
        // replacement at where + 1.
        const std::size_t where = edited.find(std::string("\n") + from + "\n");
        ASSERT_NE(where, std::string::npos) << text;
        edited.replace(where + 1, std::strlen(from), to);
        writeFile(at("edited.twr"), edited);
        const GameRun run = game({"--replay", at("edited.twr").string()});
        EXPECT_TRUE(run.exitedWith(2)) << run;
        // Takes the part after the space: in "axes Sideways" the space is at 4, so the name starts
        // at 5 and is "Sideways".
        const std::string name = std::string(to).substr(std::string(to).find(' ') + 1);
        EXPECT_TRUE(contains(run.err, "replay: " + at("edited.twr").string() + " names the input")) << run;
        EXPECT_TRUE(contains(run.err, "'" + name + "', which")) << run;
    }
}

// ---- Outputs the disk refuses ----

void fillUp(const Tmpfs& disk) {
    const std::string chunk(4096, '\0');
    std::ofstream out(disk.dir() / "filler", std::ios::binary);
    // The stream turns false once a write is refused, which ends the loop. The filler stays on the
    // disk afterwards, and that is what keeps it full for the runs that follow.
    while (out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {}
}

// The names in `dir` apart from the filler. An empty result means that neither the output nor a
// temporary file beside it was left.
std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != "filler") names.push_back(e.path().filename().string());
    return names;
}

TEST_F(HonestExits, AScreenshotOrRecordingThatDoesNotFitIsExitOneAndLeavesNothing) {
    tmpfs = std::make_unique<Tmpfs>(at("full"), 256);
    if (!tmpfs->mounted()) GTEST_SKIP() << tmpfs->problem();
    fillUp(*tmpfs);
    const std::string shot = (tmpfs->dir() / "shot.png").string();
    const std::string rec = (tmpfs->dir() / "run.twr").string();
    // The replay to be read lies in the ordinary folder, as the store does, so the output under
    // test is what meets the full disk.
    const std::string replay = at("two.twr").string(), trace = (tmpfs->dir() / "trace.txt").string();
    ASSERT_TRUE(game({"--frames", "2", "--record", replay}).exitedWith(0));
    // The screenshot is asked for both by option and by a script line. The script's message also
    // carries its line number, but the exit code is 1 either way.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--frames", "2", "--screenshot", shot}, "screenshot: " + shot + ": "},
        {{"--script", script("frames 1\nscreenshot " + shot + "\nframes 1\n").string()},
         "script:2: screenshot: " + shot + ": "},
        {{"--frames", "2", "--record", rec}, "replay: " + rec + ": "},
        {{"--replay", replay, "--trace", trace}, "trace: " + trace + ": "},
    };
    for (const auto& [args, says] : cases) {
        SCOPED_TRACE(says);
        const GameRun run = game(args);
        EXPECT_TRUE(run.exitedWith(1)) << run;
        EXPECT_TRUE(contains(run.err, says + "cannot write: No space left on device")) << run;
        // The text after a check is built only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(filesIn(tmpfs->dir()).empty()) << "left " << filesIn(tmpfs->dir()).front();
    }
}

TEST_F(HonestExits, ARecordingPathThatCannotBeWrittenStopsTheLaunchBeforeTheFirstFrame) {
    const std::string rec = at("no-such-folder/run.twr").string();
    // The script would print a "store gold" line after its first frame, so empty stdout shows that
    // no frame ran. The exit is 2, not the 1 of a full disk, because this path can be refused at
    // launch.
    const GameRun run = game({"--script", script("put gold 4\nframes 1\nstore gold\n").string(), "--record", rec});
    EXPECT_TRUE(run.exitedWith(2)) << run;
    EXPECT_TRUE(run.out.empty()) << "frames ran before the refusal\n" << run;
    EXPECT_TRUE(contains(run.err, "replay: " + rec + ": cannot create the file: No such file or directory")) << run;
    fs::create_directory(at("folder.twr"));
    const GameRun folderRun = game({"--frames", "1", "--record", at("folder.twr").string()});
    EXPECT_TRUE(folderRun.exitedWith(2)) << folderRun;
    EXPECT_TRUE(contains(folderRun.err, "replay: " + at("folder.twr").string() + ": is a folder")) << folderRun;
}

// ---- Outputs: a regular file of their own, made through a temporary file, or refused before the first frame ----

struct NotAnOutput {
    const char* name;
    const char* says;
    // Puts the thing at `at`; `folder` is where a helper file, such as the target of the link, may
    // go. False means it could not be made here.
    std::function<bool(const fs::path& at, const fs::path& folder)> make;
};

const NotAnOutput kNotOutputs[] = {
    {"Fifo", "is a named pipe (FIFO)",
     [](const fs::path& p, const fs::path&) { return ::mkfifo(p.c_str(), 0600) == 0; }},
    {"ZeroDevice", "is a device",
     [](const fs::path& p, const fs::path&) { return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0; }},
    {"LinkToAFileOfTheUser", "is a symbolic link",
     [](const fs::path& p, const fs::path& folder) {
         // The link leads to a real file with known text, so writing through the link would show
         // as a changed letter.
         writeFile(folder / "letter.txt", "Dear diary");
         fs::create_symlink(folder / "letter.txt", p);
         return true;
     }},
};

// Each thing is tried as each output, always at the same path "out". The path must be refused and
// also left as the very object it was.
TEST_F(HonestExits, AnOutputAtAPipeADeviceOrALinkIsRefusedBeforeTheFirstFrameAndLeftAsItIs) {
    const std::string replay = at("two.twr").string();
    ASSERT_TRUE(game({"--frames", "2", "--record", replay}).exitedWith(0));
    const std::pair<const char*, std::function<std::vector<std::string>(const std::string&)>> outputs[] = {
        {"trace",
         [&](const std::string& p) {
             return std::vector<std::string>{"--replay", replay, "--trace", p};
         }},
        {"replay",
         [&](const std::string& p) {
             return std::vector<std::string>{"--script", script("put gold 4\nframes 1\nstore gold\n").string(),
                                             "--record", p};
         }},
        {"screenshot",
         [](const std::string& p) {
             return std::vector<std::string>{"--frames", "1", "--screenshot", p};
         }},
    };
    for (const NotAnOutput& thing : kNotOutputs) {
        for (const auto& [what, args] : outputs) {
            SCOPED_TRACE(std::string(thing.name) + " as " + what);
            const fs::path p = at("out");
            // For a symbolic link this removes the link and not its target, and it does nothing
            // when the path is free, as on the first pass.
            fs::remove(p);
            if (!thing.make(p, folder.path)) GTEST_SKIP() << "cannot make " << thing.name << " here";
            struct stat before {};
            // lstat describes the link itself; stat would follow it and describe the letter.
            ASSERT_EQ(::lstat(p.c_str(), &before), 0);
            // A guard: the game once waited for ever for a reader of the pipe.
            std::vector<std::string> full = args(p.string());
            // game() would put the binary first, so this command is built by hand with timeout as
            // args[0]. timeout passes on the game's own exit code, so 2 still arrives as 2, while
            // a run it had to kill fails the check below.
            full.insert(full.begin(),
                        {"/usr/bin/timeout", "-s", "KILL", "60", TW_BINARY, "--headless", "--store", store()});
            GameRun run;
            {
                ChildProcess child(full, folder.path);
                while (auto line = child.readLine()) run.out.push_back(*line);
                run.status = child.wait();
                run.err = child.stderrText();
            }
            EXPECT_TRUE(run.exitedWith(2)) << run;
            EXPECT_TRUE(run.out.empty()) << "frames ran before the refusal\n" << run;
            EXPECT_TRUE(contains(run.err, std::string(what) + ": " + p.string() + ": " + thing.says)) << run;
            struct stat after {};
            ASSERT_EQ(::lstat(p.c_str(), &after), 0);
            // A new file renamed over the path would have another inode, and st_mode holds the
            // file type as well as the permissions.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            // The letter appears with the first link case and is not removed, so the earlier cases
            // have nothing to compare.
            if (fs::exists(at("letter.txt"))) {
                EXPECT_EQ(readFile(at("letter.txt")), "Dear diary");
            }
        }
    }
}

TEST_F(HonestExits, AnOutputNamingAnInputOrAnotherOutputIsRefusedBeforeTheFirstFrame) {
    const std::string replay = at("two.twr").string();
    ASSERT_TRUE(game({"--frames", "2", "--record", replay}).exitedWith(0));
    const std::string recorded = readFile(replay);
    const fs::path runScript = script("put gold 4\nframes 1\nstore gold\n");
    // A second name for the same file. The two paths have nothing in common as text, so only the
    // identity of the file can give the clash away.
    fs::create_hard_link(replay, at("hard.twr"));
    // The folder must exist for "sub/../two.twr" to resolve, as the system looks up each part of a
    // path.
    fs::create_directories(at("sub"));
    const std::string settings = at("settings.json").string();
    // A copy is used so that a game which did overwrite its settings would spoil this file and not
    // the one in the source tree.
    fs::copy_file(TW_SOURCE_DIR "/content/settings.json", settings);
    // The cases pair an output with a file being read, with the store, and finally with another
    // output. Some expect the whole message and others only its ending, where the spelling of the
    // path is not the point.
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--replay", replay, "--trace", replay}, "trace: " + replay + ": is the --replay file"},
        {{"--replay", replay, "--trace", at("hard.twr").string()}, "is the --replay file"},
        {{"--replay", replay, "--trace", at("sub/../two.twr").string()}, "is the --replay file"},
        {{"--script", runScript.string(), "--record", runScript.string()},
         "replay: " + runScript.string() + ": is the --script file"},
        {{"--frames", "1", "--screenshot", store()}, "is the --store file"},
        {{"--frames", "1", "--settings", settings, "--screenshot", settings}, "is the --settings file"},
        {{"--replay", replay, "--trace", at("same.txt").string(), "--screenshot", at("same.txt").string()},
         "is the --trace file too"},
    };
    ASSERT_TRUE(game({"--frames", "1"}).exitedWith(0)); // the store exists
    const std::string storeBytes = readFile(store());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const GameRun run = game(c.args);
        EXPECT_TRUE(run.exitedWith(2)) << run;
        EXPECT_TRUE(run.out.empty()) << run;
        EXPECT_TRUE(contains(run.err, c.says)) << run;
        EXPECT_EQ(readFile(replay), recorded);
        EXPECT_EQ(readFile(runScript), "put gold 4\nframes 1\nstore gold\n");
        EXPECT_EQ(readFile(settings), readFile(TW_SOURCE_DIR "/content/settings.json"));
        EXPECT_FALSE(fs::exists(at("same.txt")));
    }
    // Compared after all the cases, so no refused run may have changed even a byte of the store
    // file.
    EXPECT_EQ(readFile(store()), storeBytes);
}

// ---- SIGTERM commits first ----

TEST_F(HonestExits, SigtermDuringFramesScriptOrReplayCommitsAndExits143) {
    // A replay that would run for hours: a recorded frame repeated.
    const std::string longReplay = at("long.twr").string();
    ASSERT_TRUE(game({"--frames", "2", "--record", longReplay}).exitedWith(0));
    std::string text = readFile(longReplay);
    // The last "end " is wanted, as the frame count follows it. That text is 4 characters long, so
    // stol starts at the first digit and stops at the line's end.
    const std::size_t end = text.rfind("end ");
    ASSERT_NE(end, std::string::npos);
    const long frames = std::stol(text.substr(end + 4));
    // The count on the end line has to grow with the repeat: a file that ended in "end 2" now ends
    // in "repeat 100000000" and "end 100000002".
    text = text.substr(0, end) + "repeat 100000000\nend " + std::to_string(frames + 100000000) + "\n";
    writeFile(longReplay, text);

    // Each mode asks for the state hash, which is printed at the end of a run and so shows that
    // the game finished in its own way after the signal.
    const std::pair<const char*, std::vector<std::string>> modes[] = {
        {"frames", {"--frames", "100000000", "--state-hash"}},
        {"script",
         {"--script", script("put gold 3\nframes 1\nstore gold\nframes 100000000\n").string(), "--state-hash"}},
        {"replay", {"--replay", longReplay, "--state-hash"}},
    };
    for (const auto& [mode, args] : modes) {
        SCOPED_TRACE(mode);
        // Each mode starts from no store. The -wal and -shm files belong to the SQLite database
        // beside them and must go with it, or old content could reach the new one.
        fs::remove(store());
        fs::remove(store() + "-wal");
        fs::remove(store() + "-shm");
        std::vector<std::string> full = {TW_BINARY, "--headless", "--store", store()};
        full.insert(full.end(), args.begin(), args.end());
        // game() returns only after the child has ended, so the child is held here directly to be
        // signalled while it runs.
        ChildProcess child(full, folder.path);
        if (std::string(mode) == "script") {
            // This blocks until the script's first frame is over, so gold has been set before the
            // signal is sent.
            EXPECT_EQ(child.readLine().value_or(""), "store gold = 3");
        } else {
            // These modes print nothing to wait for, so the store is polled until it is held by
            // the child, for at most 200 x 25 ms = 5 s.
            for (int i = 0; i < 200 && !tw::test::heldElsewhere(store()); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // well into the frames
        child.kill(SIGTERM);
        std::vector<std::string> out;
        while (auto line = child.readLine()) out.push_back(*line);
        const int status = child.wait();
        // Checked before the code, because a child that died of SIGTERM has no exit code. 143 is
        // the usual 128 + 15, here returned by the game itself.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself, without the exit commit: " << status;
        EXPECT_EQ(WEXITSTATUS(status), 143) << child.stderrText();
        // An ASSERT, since back() on an empty list is undefined.
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back().rfind("state-hash = ", 0), 0u) << "the run did not end its own way";
        EXPECT_TRUE(tw::test::storeLinesOf(child.stderrText()).empty()) << child.stderrText();

        Log log;
        log.setEcho(false);
        // Opened only after the child is gone, so it shows what reached the disk and not what the
        // child still held in memory.
        ProgressStore reopened(log);
        reopened.open(store());
        EXPECT_TRUE(tw::test::storeLinesOf(log).empty());
        if (std::string(mode) == "script") {
            // Only the script puts gold, so only that mode has a value to find again.
            EXPECT_EQ(reopened.getInt("gold"), 3);
        }
    }
}

} // namespace
