// The store's faults seen through the built game: a bad progress file, a read-only one and a full disk each
// give one "store: " line on stderr, the script goes on to its end with exit code 0, and nothing good on disk
// is overwritten or moved away. Read-only places and full disks are made so they hold for root too (an
// immutable file, a tmpfs remounted read-only, a small tmpfs filled up); where the machine cannot make
// them the case is skipped with the reason.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../support/StoreFiles.h"
#include "../support/Tmpfs.h"
#include "ChildProcess.h"
#include "platform/core/Log.h"
#include "platform/store/Database.h"
#include "platform/store/ProgressStore.h"

using namespace tw;
using tw::test::asideFiles;
using tw::test::ChildProcess;
using tw::test::execOn;
using tw::test::heldElsewhere;
using tw::test::readFile;
using tw::test::storeLinesOf;
using tw::test::TempFolder;
using tw::test::Tmpfs;
using tw::test::writeFile;
namespace fs = std::filesystem;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

// One run of the game on a store file.
struct GameRun {
    int status = -1;
    std::vector<std::string> out; // stdout lines
    std::string err;              // stderr: the log
    std::vector<std::string> storeLines() const { return storeLinesOf(err); }
    bool printed(const std::string& line) const {
        for (const auto& l : out)
            if (l == line) return true;
        return false;
    }
    bool exitedWith(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
    bool exitedCleanly() const { return exitedWith(0); }
};

std::ostream& operator<<(std::ostream& os, const GameRun& r) {
    os << "exit status " << r.status << "\nstdout:\n";
    for (const auto& l : r.out) os << "  " << l << "\n";
    return os << "stderr:\n" << r.err;
}

// What a store file holds, read the way the next launch reads it.
struct Reopened {
    std::vector<std::string> storeLines;
    bool inMemoryOnly = false;
    std::int32_t gold = -1, record = -1;
    std::string music;
};

Reopened reopen(const std::string& path) {
    Log log;
    log.setEcho(false);
    Reopened r;
    {
        ProgressStore store(log);
        store.open(path);
        r.inMemoryOnly = store.inMemoryOnly();
        r.gold = store.getInt("gold", -1);
        r.record = store.getInt("Record", -1);
        r.music = store.getString("Music");
    }
    for (const auto& l : log.lines())
        if (l.text.rfind("store: ", 0) == 0) r.storeLines.push_back(l.text);
    return r;
}

// An earlier session that left good values behind.
void writeGoodValues(const std::string& path) {
    Log log;
    log.setEcho(false);
    ProgressStore store(log);
    store.open(path);
    store.setInt("gold", 5);
    store.setInt("Record", 7);
    store.setString("Music", "before");
    store.commit();
    ASSERT_EQ(store.dirtyCount(), 0u) << "the good values did not commit";
    ASSERT_FALSE(store.inMemoryOnly());
}

// The immutable attribute (chattr +i) on a file: not even root may write it. Cleared whatever happens.
class Immutable {
public:
    explicit Immutable(fs::path file) : file_(std::move(file)) {
        if (!setFlag(true)) problem_ = "cannot set the immutable attribute (chattr +i) here: " + problem_;
        else set_ = true;
    }
    ~Immutable() {
        if (set_) setFlag(false);
    }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;

    bool set() const { return set_; }
    const std::string& problem() const { return problem_; }
    void clear() {
        if (set_ && setFlag(false)) set_ = false;
    }

private:
    bool setFlag(bool on) {
        const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            problem_ = std::strerror(errno);
            return false;
        }
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (!ok) problem_ = std::strerror(errno);
        ::close(fd);
        return ok;
    }

    fs::path file_;
    bool set_ = false;
    std::string problem_;
};

class StoreFaults : public ::testing::Test {
protected:
    TempFolder folder{"tw-store-faults"}; // the script and stderr.txt live here, never on a filled disk
    // Declared after the folder, so each is undone before the folder goes.
    std::unique_ptr<Tmpfs> tmpfs;
    std::unique_ptr<Immutable> immutable;

    std::string storeIn(const fs::path& dir) const { return (dir / "progress.db").string(); }

    // `limits`: shell `ulimit` options the game runs under ("-n 8"), none when empty.
    GameRun runGame(const std::string& storePath, const std::string& script, const std::string& limits = {}) {
        const fs::path scriptPath = folder.path / "run.tws";
        writeFile(scriptPath, script);
        GameRun run;
        std::vector<std::string> args = {TW_BINARY, "--headless", "--store",
                                         storePath, "--script",   scriptPath.string()};
        if (!limits.empty()) args.insert(args.begin(), {"/bin/sh", "-c", "ulimit " + limits + " && exec \"$@\"", "sh"});
        ChildProcess child(args, folder.path);
        while (auto line = child.readLine()) run.out.push_back(*line);
        run.status = child.wait();
        run.err = child.stderrText();
        return run;
    }

    // Mounts a tmpfs of `kib` KiB (of `inodes` files when given); false (with the reason in `why`) when the
    // machine does not allow it.
    bool mountTmpfs(int kib, std::string& why, int inodes = 0) {
        tmpfs = std::make_unique<Tmpfs>(folder.path / "mnt", kib, inodes);
        why = tmpfs->problem();
        return tmpfs->mounted();
    }

    void expectReadOnlyRun(const std::string& path, const std::function<void()>& unlock);
    // The file reopens without a line and holds what writeGoodValues() left there.
    static void expectGoodValuesOnDisk(const std::string& path);
    // Exactly one `store: cannot commit` line, naming the file and SQLite's `code`, and the exit commit's line
    // saying what is lost, with exit code 1; nothing moved aside.
    static void expectOneRefusedStreak(const GameRun& run, const std::string& path, const char* code);
};

// ---- Files that are not our store: moved aside intact, a fresh store in their place ----

struct BadFile {
    const char* name;
    const char* problem; // part of the log line
    std::function<void(const std::string& path)> make;
};

const BadFile kBadFiles[] = {
    {"RandomBytes", "is not an SQLite database",
     [](const std::string& p) { writeFile(p, tw::test::randomBytes(6000, 7)); }},
    {"TextFile", "is not an SQLite database",
     [](const std::string& p) { writeFile(p, "Shopping list\n- eggs\n- flour\n- 2 lemons\n"); }},
    {"OtherProgramsDatabase", "another program",
     [](const std::string& p) {
         execOn(p, "CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT NOT NULL);"
                   "CREATE TABLE tags(note INTEGER, tag TEXT);"
                   "INSERT INTO notes(body) VALUES ('call the plumber'), ('water the plants');"
                   "INSERT INTO tags VALUES (1, 'home');");
     }},
    {"ProgressTableOfOtherColumns", "tables: progress",
     [](const std::string& p) {
         execOn(p, "CREATE TABLE progress(level TEXT, stars INTEGER);"
                   "INSERT INTO progress VALUES ('1-1', 3), ('1-2', 2);");
     }},
};

void PrintTo(const BadFile& file, std::ostream* os) { *os << file.name; }

class StoreFaultsBadFile : public StoreFaults, public ::testing::WithParamInterface<BadFile> {};

TEST_P(StoreFaultsBadFile, IsMovedAsideIntactAndTheGameGoesOnWithAFreshStore) {
    const BadFile& bad = GetParam();
    const std::string path = storeIn(folder.path);
    bad.make(path);
    const std::string original = readFile(path);
    ASSERT_FALSE(original.empty());

    const auto before = std::time(nullptr);
    const GameRun run = runGame(path, "put gold 42\nframes 2\nstore gold\nput Music \"on\"\nframes 1\nstore Music\n");
    const auto after = std::time(nullptr);
    ASSERT_TRUE(run.exitedCleanly()) << run;
    EXPECT_TRUE(run.printed("store gold = 42")) << run;
    EXPECT_TRUE(run.printed("store Music = on")) << run;

    const auto aside = asideFiles(path);
    ASSERT_EQ(aside.size(), 1u) << run;
    const std::string asideName = aside[0].filename().string();
    const std::string stamp = asideName.substr(std::string("progress.db.corrupt-").size());
    ASSERT_FALSE(stamp.empty());
    ASSERT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << asideName;
    EXPECT_GE(std::stoll(stamp), before);
    EXPECT_LE(std::stoll(stamp), after);
    EXPECT_EQ(readFile(aside[0]), original) << "the moved-aside copy is not the file as it was";

    const auto lines = run.storeLines();
    ASSERT_EQ(lines.size(), 1u) << run;
    EXPECT_EQ(lines[0].rfind("store: " + path + " ", 0), 0u) << lines[0];
    EXPECT_TRUE(contains(lines[0], bad.problem)) << lines[0];
    EXPECT_TRUE(contains(lines[0], "moved it aside to " + aside[0].string() + " and started a fresh store"))
        << lines[0];

    // The fresh store took the run's values.
    const Reopened next = reopen(path);
    EXPECT_EQ(joined(next.storeLines), "");
    EXPECT_FALSE(next.inMemoryOnly);
    EXPECT_EQ(next.gold, 42);
    EXPECT_EQ(next.music, "on");
}

INSTANTIATE_TEST_SUITE_P(Files, StoreFaultsBadFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A store that may not be written: values stay in memory, the file keeps the earlier ones ----

void StoreFaults::expectGoodValuesOnDisk(const std::string& path) {
    const Reopened next = reopen(path);
    EXPECT_EQ(joined(next.storeLines), "");
    EXPECT_FALSE(next.inMemoryOnly);
    EXPECT_EQ(next.gold, 5);
    EXPECT_EQ(next.record, 7);
    EXPECT_EQ(next.music, "before");
}

void StoreFaults::expectOneRefusedStreak(const GameRun& run, const std::string& path, const char* code) {
    EXPECT_TRUE(run.exitedWith(1)) << "the exit commit failed, the exit code must say so\n" << run;
    const auto lines = run.storeLines();
    ASSERT_EQ(lines.size(), 2u) << run;
    EXPECT_EQ(lines[0].rfind("store: cannot commit ", 0), 0u) << lines[0];
    EXPECT_TRUE(contains(lines[0], path)) << lines[0];
    EXPECT_TRUE(contains(lines[0], code)) << lines[0];
    EXPECT_EQ(lines[1].rfind("store: ", 0), 0u);
    EXPECT_TRUE(
        contains(lines[1], "could not be written to " + path + " at exit; this session's last progress is lost"))
        << lines[1];
    EXPECT_TRUE(asideFiles(path).empty());
}

// Runs a few frames of changes on the read-only store at `path` (one failing streak), makes it writable
// again with `unlock`, and checks the run and what the file holds.
void StoreFaults::expectReadOnlyRun(const std::string& path, const std::function<void()>& unlock) {
    const GameRun run = runGame(path, "put gold 9\nframes 1\nput gold 10\nframes 2\nput Record 8\nput Music \"off\"\n"
                                      "frames 3\nstore gold\nstore Record\nstore Music\n");
    unlock();
    // The session keeps its values in memory.
    EXPECT_TRUE(run.printed("store gold = 10")) << run;
    EXPECT_TRUE(run.printed("store Record = 8")) << run;
    EXPECT_TRUE(run.printed("store Music = off")) << run;
    expectOneRefusedStreak(run, path, "SQLITE_READONLY");

    expectGoodValuesOnDisk(path);
}

TEST_F(StoreFaults, ImmutableFileKeepsItsValuesWithOneLine) {
    const std::string path = storeIn(folder.path);
    writeGoodValues(path);
    if (HasFatalFailure()) return;
    immutable = std::make_unique<Immutable>(path);
    if (!immutable->set()) GTEST_SKIP() << immutable->problem();
    expectReadOnlyRun(path, [&] { immutable->clear(); });
}

TEST_F(StoreFaults, ReadOnlyFileSystemKeepsItsValuesWithOneLine) {
    std::string why;
    if (!mountTmpfs(256, why)) GTEST_SKIP() << why;
    const std::string path = storeIn(tmpfs->dir());
    writeGoodValues(path);
    if (HasFatalFailure()) return;
    if (!tmpfs->setReadOnly(true)) GTEST_SKIP() << "cannot remount the tmpfs read-only: " << std::strerror(errno);
    expectReadOnlyRun(path, [&] { ASSERT_TRUE(tmpfs->setReadOnly(false)) << std::strerror(errno); });
}

// A WAL holding the last commit beside a file on a read-only file system, without the -shm index a reader needs
// (it was deleted): the file cannot be read whole, so the session keeps to memory rather than show older values.
TEST_F(StoreFaults, ReadOnlyFileSystemWithAnUnreadableWalShowsNoOlderValues) {
    std::string why;
    if (!mountTmpfs(256, why)) GTEST_SKIP() << why;
    const std::string source = storeIn(folder.path);
    writeGoodValues(source);
    if (HasFatalFailure()) return;
    const std::string path = storeIn(tmpfs->dir());
    {
        Database writer; // another launch, its last commit still in the WAL: the file and WAL are copied as they are
        writer.open(source);
        writer.exec("UPDATE progress SET ivalue = 77 WHERE key = 'Record'");
        ASSERT_GT(fs::file_size(source + "-wal"), 0u);
        fs::copy_file(source, path);
        fs::copy_file(source + "-wal", path + "-wal");
    }
    if (!tmpfs->setReadOnly(true)) GTEST_SKIP() << "cannot remount the tmpfs read-only: " << std::strerror(errno);

    const GameRun run = runGame(path, "put gold 9\nframes 2\nstore gold\nstore Record\n");
    ASSERT_TRUE(tmpfs->setReadOnly(false)) << std::strerror(errno);
    ASSERT_TRUE(run.exitedCleanly()) << run;
    EXPECT_TRUE(run.printed("store gold = 9")) << run;
    EXPECT_FALSE(run.printed("store Record = 7")) << "the file was read without its WAL\n" << run;
    const auto lines = run.storeLines();
    ASSERT_EQ(lines.size(), 1u) << run;
    EXPECT_EQ(lines[0].rfind("store: " + path + " ", 0), 0u) << lines[0];
    EXPECT_TRUE(contains(lines[0], "in memory")) << lines[0];
    EXPECT_TRUE(asideFiles(path).empty());

    const Reopened next = reopen(path);
    EXPECT_EQ(joined(next.storeLines), "");
    EXPECT_EQ(next.gold, 5);
    EXPECT_EQ(next.record, 77);
}

// ---- A full disk ----

// Takes all but `leaveBytes` of the tmpfs's free space.
void fill(const Tmpfs& disk, std::uint64_t leaveBytes) {
    const std::uint64_t free = disk.freeBytes();
    ASSERT_GT(free, leaveBytes) << "the tmpfs is fuller than expected";
    const std::string chunk(4096, '\0');
    std::ofstream out(disk.dir() / "filler", std::ios::binary);
    for (std::uint64_t left = free - leaveBytes; left > 0 && out;) {
        const std::uint64_t n = std::min<std::uint64_t>(left, chunk.size());
        out.write(chunk.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
    out.flush(); // writing past the end of a full disk fails here; the disk is full either way
}

void unfill(const Tmpfs& disk) { fs::remove(disk.dir() / "filler"); }

// Frame k writes gold = 100 + k and Music = "mK" together.
std::string manyChanges(int frames) {
    std::string s;
    for (int k = 1; k <= frames; ++k)
        s += "put gold " + std::to_string(100 + k) + "\nput Music \"m" + std::to_string(k) + "\"\nframes 1\n";
    return s + "store gold\nstore Music\n";
}

TEST_F(StoreFaults, DiskFillingUpKeepsWhatWasCommittedWithOneLine) {
    std::string why;
    if (!mountTmpfs(64, why)) GTEST_SKIP() << why;
    const std::string path = storeIn(tmpfs->dir());
    writeGoodValues(path);
    if (HasFatalFailure()) return;
    // Room for the shared-memory index SQLite makes beside the file (32 KiB) and a frame or two more.
    fill(*tmpfs, 40 * 1024);
    if (HasFatalFailure()) return;

    const GameRun run = runGame(path, manyChanges(200));
    EXPECT_TRUE(run.printed("store gold = 300")) << run;
    EXPECT_TRUE(run.printed("store Music = m200")) << run;
    expectOneRefusedStreak(run, path, "SQLITE_FULL");

    unfill(*tmpfs);
    const Reopened next = reopen(path);
    EXPECT_EQ(joined(next.storeLines), "");
    EXPECT_FALSE(next.inMemoryOnly);
    EXPECT_EQ(next.record, 7) << "a key the run never wrote changed";
    // The last commit that landed, whole: the earlier values, or one frame's gold with its Music.
    if (next.gold == 5) EXPECT_EQ(next.music, "before");
    else {
        EXPECT_GE(next.gold, 101);
        EXPECT_LE(next.gold, 300);
        EXPECT_EQ(next.music, "m" + std::to_string(next.gold - 100));
    }
}

TEST_F(StoreFaults, DiskFullAtLaunchLeavesTheGoodFileWhereItIs) {
    std::string why;
    if (!mountTmpfs(64, why)) GTEST_SKIP() << why;
    const std::string path = storeIn(tmpfs->dir());
    writeGoodValues(path);
    if (HasFatalFailure()) return;
    const std::string good = readFile(path);
    fill(*tmpfs, 0);
    if (HasFatalFailure()) return;

    const GameRun run = runGame(path, "put gold 42\nframes 3\nstore gold\n");
    ASSERT_TRUE(run.exitedCleanly()) << run;
    EXPECT_TRUE(run.printed("store gold = 42")) << run;
    const auto lines = run.storeLines();
    ASSERT_EQ(lines.size(), 1u) << run;
    EXPECT_EQ(lines[0].rfind("store: " + path + " ", 0), 0u) << lines[0];
    EXPECT_TRUE(contains(lines[0], "no room")) << lines[0];
    EXPECT_TRUE(contains(lines[0], "in memory")) << lines[0];
    EXPECT_TRUE(asideFiles(path).empty()) << "a good file was moved aside for a full disk";
    EXPECT_EQ(readFile(path), good);

    unfill(*tmpfs);
    expectGoodValuesOnDisk(path);
}

// ---- A sound file that cannot be opened just now: kept where it is, read again at the next launch ----

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif
#else
constexpr bool kSanitizedBuild = false;
#endif

struct NotNow {
    const char* name;
    const char* limits; // ulimit options, or none
    bool outOfInodes;   // on a tmpfs whose every inode is taken, so SQLite cannot make -wal and -shm
    bool plays;         // the run goes on (with so few descriptors the scene cannot be read either: exit 2)
};

const NotNow kNotNow[] = {
    {"OutOfInodes", "", true, true},
    {"OutOfDescriptors", "-n 6", false, false},
};

void PrintTo(const NotNow& c, std::ostream* os) { *os << c.name; }

class StoreFaultsNotNow : public StoreFaults, public ::testing::WithParamInterface<NotNow> {};

TEST_P(StoreFaultsNotNow, KeepsTheFileWithOneLineAndTheNextLaunchReadsIt) {
    const NotNow& c = GetParam();
    // A sanitized game needs descriptors of its own before main() (its runtime's), so six are too few to
    // reach the store at all; the plain build runs this row.
    if (*c.limits && kSanitizedBuild) GTEST_SKIP() << "a sanitized build cannot start with " << c.limits;
    std::string why;
    fs::path dir = folder.path / "store";
    fs::create_directories(dir);
    if (c.outOfInodes) {
        if (!mountTmpfs(256, why, 8)) GTEST_SKIP() << why;
        dir = tmpfs->dir();
    }
    const std::string path = storeIn(dir);
    writeGoodValues(path);
    if (HasFatalFailure()) return;
    const std::string good = readFile(path);
    for (int i = 0; c.outOfInodes && i < 64; ++i) {
        std::ofstream taken(dir / ("taken" + std::to_string(i)));
        if (!taken) break;
    }

    const GameRun run = runGame(path, "put gold 42\nframes 3\nstore gold\n", c.limits);
    if (c.plays) {
        EXPECT_TRUE(run.printed("store gold = 42")) << run;
    }
    const auto lines = run.storeLines();
    ASSERT_EQ(lines.size(), 1u) << run;
    EXPECT_EQ(lines[0].rfind("store: " + path + " ", 0), 0u) << lines[0];
    EXPECT_TRUE(contains(lines[0], "it is kept as it is for the next launch")) << lines[0];
    EXPECT_TRUE(asideFiles(path).empty()) << "a sound file was moved aside\n" << run;
    EXPECT_EQ(readFile(path), good);

    for (int i = 0; i < 64; ++i) fs::remove(dir / ("taken" + std::to_string(i)));
    expectGoodValuesOnDisk(path);
}

INSTANTIATE_TEST_SUITE_P(Causes, StoreFaultsNotNow, ::testing::ValuesIn(kNotNow),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// ---- What is not a regular file: refused before the first frame, left exactly as it is ----

struct NotAStore {
    const char* name;
    const char* kind;
    std::function<bool(const std::string& at)> make; // false: cannot be made here (not root)
};

// ctest names the cases by this, not by their bytes.
void PrintTo(const NotAStore& c, std::ostream* os) { *os << c.name; }

const NotAStore kNotStores[] = {
    {"Folder", "a folder", [](const std::string& at) { return fs::create_directory(at); }},
    {"Fifo", "a named pipe (FIFO)", [](const std::string& at) { return ::mkfifo(at.c_str(), 0600) == 0; }},
    // A null device of the test's own, like the system's null device a store path once named.
    {"NullDevice", "a character device",
     [](const std::string& at) { return ::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }},
};

class StoreFaultsNotAStore : public StoreFaults, public ::testing::WithParamInterface<NotAStore> {};

TEST_P(StoreFaultsNotAStore, IsRefusedWithExitCodeTwoAndLeftAsItIs) {
    const NotAStore& thing = GetParam();
    const std::string path = storeIn(folder.path);
    if (!thing.make(path)) GTEST_SKIP() << "cannot make " << thing.kind << " here: " << std::strerror(errno);
    struct stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);

    const GameRun run = runGame(path, "put gold 1\nframes 1\nstore gold\n");
    EXPECT_TRUE(run.exitedWith(2)) << run;
    EXPECT_TRUE(run.out.empty()) << "a frame ran\n" << run;
    EXPECT_TRUE(contains(run.err, "store: '" + path + "' is " + thing.kind + ", not a progress file")) << run;
    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    std::vector<std::string> others;
    for (const auto& e : fs::directory_iterator(folder.path))
        if (e.path().filename() != "progress.db" && e.path().filename() != "run.tws" &&
            e.path().filename() != "stderr.txt")
            others.push_back(e.path().filename().string());
    EXPECT_TRUE(others.empty()) << "made " << others.front();
}

INSTANTIATE_TEST_SUITE_P(Things, StoreFaultsNotAStore, ::testing::ValuesIn(kNotStores),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Two games on one store ----

std::vector<std::string> gameArgs(const std::string& storePath, const fs::path& script) {
    return {TW_BINARY, "--headless", "--store", storePath, "--script", script.string()};
}

bool waitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 400; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

// A second game, started on the store of a game that plays on through another name (the same path, a
// symbolic link, a hard link), says so; it writes its own key once the first game has quit, and nothing else.
TEST_F(StoreFaults, ASecondGameOnAStoreInUseSaysSoAndWritesOnlyItsOwnKeysOnceTheFirstQuits) {
    for (const char* name : {"same path", "symbolic link", "hard link"}) {
        SCOPED_TRACE(name);
        const fs::path dir = folder.path / name;
        fs::create_directories(dir / "a");
        fs::create_directories(dir / "b");
        const std::string path = storeIn(dir);
        writeGoodValues(path);
        if (HasFatalFailure()) return;
        std::string other = path;
        if (std::string(name) == "symbolic link") fs::create_symlink(path, other = (dir / "link.db").string());
        if (std::string(name) == "hard link") fs::create_hard_link(path, other = (dir / "hard.db").string());
        // The first game plays on (at the pace of the clock) until it is told to stop.
        ChildProcess a({TW_BINARY, "--headless", "--store", path}, dir / "a");
        ASSERT_TRUE(waitFor([&] { return heldElsewhere(path); })) << "the first game never took the store";

        const fs::path second = dir / "second.tws";
        writeFile(second, "put gold 84\nframes 1\nstore gold\n");
        GameRun b;
        {
            ChildProcess child(gameArgs(other, second), dir / "b");
            EXPECT_TRUE(waitFor([&] { return contains(readFile(dir / "b" / "stderr.txt"), "is in use"); }));
            a.kill(SIGTERM); // while the second waits at its exit commit
            while (auto line = child.readLine()) b.out.push_back(*line);
            b.status = child.wait();
            b.err = child.stderrText();
        }
        const int aStatus = a.wait();
        EXPECT_TRUE(WIFEXITED(aStatus) && WEXITSTATUS(aStatus) == 128 + SIGTERM) << aStatus << a.stderrText();
        EXPECT_TRUE(b.exitedCleanly()) << b;
        EXPECT_TRUE(b.printed("store gold = 84")) << b;
        const auto lines = b.storeLines();
        ASSERT_EQ(lines.size(), 2u) << b;
        EXPECT_EQ(lines[0].rfind("store: " + other + " is in use by another running game (process ", 0), 0u)
            << lines[0];
        EXPECT_TRUE(contains(lines[1], "is free now that the other game has closed; ")) << lines[1];
        EXPECT_TRUE(storeLinesOf(a.stderrText()).empty()) << a.stderrText();
        const Reopened next = reopen(path);
        EXPECT_EQ(next.gold, 84);
        EXPECT_EQ(next.record, 7) << "the second game wrote a key it never changed";
        EXPECT_EQ(next.music, "before");
    }
}

// Two first launches at once on a missing store: never a false "damaged" verdict, never a file moved aside, and
// the file ends with one launch's value.
TEST_F(StoreFaults, TwoFirstLaunchesAtOnceNeverTakeTheNewFileForDamaged) {
    const fs::path one = folder.path / "one.tws", two = folder.path / "two.tws";
    writeFile(one, "put gold 1\nframes 2\n");
    writeFile(two, "put gold 2\nframes 2\n");
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const fs::path dir = folder.path / ("t" + std::to_string(trial));
        fs::create_directories(dir / "a");
        fs::create_directories(dir / "b");
        const std::string path = storeIn(dir);
        ChildProcess a(gameArgs(path, one), dir / "a");
        ChildProcess b(gameArgs(path, two), dir / "b");
        while (a.readLine()) {}
        while (b.readLine()) {}
        const int sa = a.wait(), sb = b.wait();
        // The launch that waits for the other may, on a loaded machine, give up at its exit: it says so and
        // exits 1. Never anything else.
        for (const auto& [status, err] : {std::pair(sa, a.stderrText()), std::pair(sb, b.stderrText())}) {
            const bool shutOut = contains(err, "another running game still has it");
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == (shutOut ? 1 : 0)) << err;
            for (const std::string& line : storeLinesOf(err))
                EXPECT_TRUE(contains(line, "is in use by another running game") ||
                            contains(line, "is free now that the other game has closed") ||
                            contains(line, "another running game still has it"))
                    << line;
        }
        EXPECT_TRUE(asideFiles(path).empty());
        const Reopened next = reopen(path);
        EXPECT_EQ(joined(next.storeLines), "");
        EXPECT_TRUE(next.gold == 1 || next.gold == 2) << next.gold;
    }
}

} // namespace
