/*
 * Checks the progress store, which keeps named integers and texts in an SQLite file, by opening
 * real files and comparing the values read back and the lines logged. Many tests first run a
 * session whose store is closed at its end and then open another store on the same path, so what
 * passes between the two is what reached the disk. The parameterized suites send tables of bad
 * files, odd paths, replacements and commit faults through one test body each. All stores of a
 * test share the fixture's log, so counts of lines add up over its sessions.
 */
#include "platform/store/ProgressStore.h"

#include "../../support/StoreFiles.h"
#include "platform/core/Log.h"
#include "platform/store/Database.h"
#include "platform/store/StoreFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using tw::Database;
using tw::ProgressStore;
using tw::Statement;
using tw::test::execOn;
using tw::test::randomBytes;
using tw::test::readFile;
using tw::test::writeFile;

namespace {

// The twelve progress keys and their kinds.
struct KeyKind {
    const char* key;
    bool text;
};
constexpr KeyKind kKeys[] = {
    {"Record", false}, {"gold", false},      {"Round", false},
    {"Round2", false}, {"Rating", false},    {"Sharing", false},
    {"Score", false},  {"HasPlayed", false}, {"AlreadyAuthenticated", false},
    {"Рекорд", false}, {"Music", true},      {"Pause", true},
};

// Gives each test a folder and a log of its own. The folder is emptied before the test as well as
// after it, because files left there would change the counts of files moved aside.
class ProgressStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        log.setEcho(false);
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A parameterized test's name has a slash before its case, as in
        // "IsLeftAsItIsAndTheSessionKeepsToMemory/Fifo", which would otherwise make a folder
        // within a folder.
        for (char& c : name)
            if (c == '/') c = '_';
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("tw-store-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "progress.db").string();
    }
    void TearDown() override {
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    std::vector<std::string> storeLines() const { return tw::test::storeLinesOf(log); }
    // Counts failed commits alone: a line such as "commits to ... work again" lacks the words
    // "cannot commit" and is left out.
    std::size_t failureLines() const {
        std::size_t n = 0;
        for (const auto& line : storeLines())
            if (line.find("cannot commit") != std::string::npos) ++n;
        return n;
    }
    std::vector<fs::path> asideFiles() const { return tw::test::asideFiles(path); }
    // A store opened on the file, given `body`, and closed: an earlier run of the game.
    void session(const std::function<void(ProgressStore&)>& body = {}) {
        // The store lives until the end of this function, and its destructor writes what the body
        // left uncommitted. A body therefore needs commit() just where it checks the state after
        // it.
        ProgressStore store(log);
        store.open(path);
        if (body) body(store);
    }
    // A fresh store works: a value written and committed is read back by a new store on the file.
    void expectWorkingStoreAt(const std::string& file) {
        {
            ProgressStore store(log);
            store.open(file);
            EXPECT_FALSE(store.inMemoryOnly());
            store.setInt("gold", 77);
            store.commit();
            EXPECT_EQ(store.dirtyCount(), 0u);
        }
        // The first store has to be gone by now, since a second one on a file in use would keep to
        // memory and prove nothing about the disk.
        ProgressStore again(log);
        again.open(file);
        EXPECT_EQ(again.getInt("gold"), 77);
    }

    // A member of the fixture, so it outlives the stores that are locals of a test and may still
    // log from their destructors.
    tw::Log log;
    fs::path dir;
    std::string path;
};

// Reading must neither create a key nor mark one as changed, and the caller's default comes back
// unaltered, negative ones included.
TEST_F(ProgressStoreTest, AbsentKeysReadTheirDefaults) {
    ProgressStore store(log);
    store.open(path);
    for (const KeyKind& k : kKeys) {
        SCOPED_TRACE(k.key);
        EXPECT_FALSE(store.has(k.key));
        if (k.text) {
            EXPECT_EQ(store.getString(k.key), "");
        } else {
            EXPECT_EQ(store.getInt(k.key), 0);
            EXPECT_EQ(store.getInt(k.key, 42), 42); // "Рекорд" reads the label's own counter
            EXPECT_EQ(store.getInt(k.key, -5), -5);
        }
    }
    EXPECT_TRUE(storeLines().empty());
    EXPECT_EQ(store.dirtyCount(), 0u);
}

TEST_F(ProgressStoreTest, ReopenKeepsEveryKindOfValue) {
    session([&](ProgressStore& store) {
        store.setInt("Record", 1234);
        store.setInt("gold", -250);
        // Both ends of the 32-bit range are valid values. A number beyond it counts as a malformed
        // row when the file is loaded, as a later test shows with 5000000000.
        store.setInt("Round", std::numeric_limits<std::int32_t>::max());
        store.setInt("Round2", std::numeric_limits<std::int32_t>::min());
        store.setInt("Рекорд", 99);
        store.setString("Music", "off");
        // An empty text is a stored value and not an absent key. getString answers "" for both, so
        // has() is what tells them apart after the reopening.
        store.setString("Pause", "");
        store.setString("Note", "текст ✓");
        store.commit();
        EXPECT_EQ(store.dirtyCount(), 0u);
    });
    ProgressStore store(log);
    store.open(path);
    EXPECT_EQ(store.getInt("Record"), 1234);
    EXPECT_EQ(store.getInt("gold"), -250);
    EXPECT_EQ(store.getInt("Round"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(store.getInt("Round2"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(store.getInt("Рекорд", 5), 99);
    EXPECT_EQ(store.getString("Music"), "off");
    EXPECT_TRUE(store.has("Pause"));
    EXPECT_EQ(store.getString("Pause"), "");
    EXPECT_EQ(store.getString("Note"), "текст ✓");
    EXPECT_FALSE(store.has("record")); // keys are case-sensitive
    EXPECT_TRUE(storeLines().empty());
}

// Asking for a key as the wrong kind gives the default and converts nothing. This is checked
// before the commit, on values in memory, and again on values loaded from the file, so the kind
// must be stored along with the value.
TEST_F(ProgressStoreTest, KindOfEachKeyIsKept) {
    session([&](ProgressStore& store) {
        store.setString("Music", "on");
        store.setInt("gold", 3);
        EXPECT_EQ(store.getInt("Music", 7), 7);
        EXPECT_EQ(store.getString("gold"), "");
        store.commit();
    });
    ProgressStore store(log);
    store.open(path);
    EXPECT_EQ(store.getInt("Music", 7), 7);
    EXPECT_EQ(store.getString("Music"), "on");
    EXPECT_EQ(store.getString("gold"), "");
    // A write of the other kind changes the kind; that is a change.
    store.setInt("Music", 0);
    // The default passed next is 7, so the 0 that comes back is the stored integer and not a
    // fallback.
    EXPECT_EQ(store.dirtyCount(), 1u);
    EXPECT_EQ(store.getInt("Music", 7), 0);
    EXPECT_EQ(store.getString("Music"), "");
}

TEST_F(ProgressStoreTest, UnchangedWritesCommitNothing) {
    ProgressStore store(log);
    store.open(path);
    store.setInt("Score", 10);
    store.setInt("Round", 0);
    store.setString("Music", "off");
    store.commit();
    // Both counters are taken after the first commit, so they already hold the opening and the
    // first writes. Two are needed: a BEGIN and COMMIT around nothing would raise the count of
    // statements but leave the count of changed rows as it was.
    const std::uint64_t before = store.statementsExecuted();
    const std::int64_t changes = store.database().totalChanges();
    for (int frame = 0; frame < 100; ++frame) {
        store.setInt("Score", 10);
        store.setInt("Round", 0);
        store.setString("Music", "off");
        EXPECT_EQ(store.dirtyCount(), 0u);
        store.commit();
    }
    EXPECT_EQ(store.statementsExecuted(), before);
    EXPECT_EQ(store.database().totalChanges(), changes);
    // A commit with nothing ever written runs nothing either.
    ProgressStore empty(log);
    empty.open((dir / "other.db").string());
    // Taken after open(), so that whatever the opening runs is not blamed on the commit.
    const std::uint64_t opened = empty.statementsExecuted();
    empty.commit();
    EXPECT_EQ(empty.statementsExecuted(), opened);
}

// A frame's commit: every frame by default (a window's game); with an interval, at most once per interval
// of real time, the keys changed meanwhile kept for the next one or for the exit.
TEST_F(ProgressStoreTest, FrameCommitsKeepToTheCommitInterval) {
    {
        ProgressStore store(log);
        store.open(path);
        store.setInt("Score", 1);
        // No interval has been set yet, so this frame's commit writes at once.
        store.commitPhase();
        EXPECT_EQ(store.dirtyCount(), 0u);

        store.setCommitInterval(3600);
        store.setInt("Score", 2);
        store.commitPhase(); // the first since the interval was set
        EXPECT_EQ(store.dirtyCount(), 0u);
        // Frames 3 to 99 all fall within the hour that began with the last commit. They leave one
        // changed key, not 97, and its latest value, 99, is what the next session reads.
        for (int frame = 3; frame < 100; ++frame) {
            store.setInt("Score", frame);
            store.commitPhase();
        }
        EXPECT_EQ(store.dirtyCount(), 1u) << "held until the hour is over";
        // flush() does not wait for the interval, which is how an exit saves what the frames held
        // back.
        EXPECT_TRUE(store.flush());
        EXPECT_EQ(store.dirtyCount(), 0u);
    }
    session([](ProgressStore& s) { EXPECT_EQ(s.getInt("Score"), 99); });
}

// Callers skip their per-frame writes while the revision stands: it must move on every change of a value.
TEST_F(ProgressStoreTest, RevisionMovesOnEveryChangeAndOnlyThen) {
    session([](ProgressStore& store) { store.setInt("gold", 5); });
    ProgressStore store(log);
    const std::uint64_t fresh = store.revision();
    store.open(path);
    EXPECT_NE(store.revision(), fresh) << "loading the file";
    // One action on the store and whether the revision should differ after it.
    struct Step {
        const char* what;
        std::function<void()> write;
        bool moves;
    };
    // The steps share one store and depend on their order: the first needs the 5 loaded from the
    // file, and "the same text" needs the text written just before it. A new key at 0 counts as a
    // change even though getInt answered 0 for it before, since the key now exists.
    const Step steps[] = {
        {"the value it holds", [&] { store.setInt("gold", 5); }, false},
        {"a new value", [&] { store.setInt("gold", 6); }, true},
        {"a new key at 0", [&] { store.setInt("Round", 0); }, true},
        {"a text over an integer", [&] { store.setString("Round", "0"); }, true},
        {"the same text", [&] { store.setString("Round", "0"); }, false},
        {"a commit", [&] { store.commit(); }, false},
        {"opening the file again", [&] { store.open(path); }, true},
    };
    for (const Step& step : steps) {
        const std::uint64_t before = store.revision();
        step.write();
        // The revision is compared for being different, not for growing by one, so a single action
        // may move it by more.
        EXPECT_EQ(store.revision() != before, step.moves) << step.what;
    }
}

TEST_F(ProgressStoreTest, OnlyTheChangedKeyIsWritten) {
    ProgressStore store(log);
    store.open(path);
    for (const KeyKind& k : kKeys) {
        if (k.text) store.setString(k.key, "off");
        else store.setInt(k.key, 1);
    }
    // On a fresh file each key is new, so all twelve wait for the commit.
    EXPECT_EQ(store.dirtyCount(), std::size(kKeys));
    store.commit();
    EXPECT_EQ(store.dirtyCount(), 0u);

    for (const KeyKind& k : kKeys) {
        // The key is a char pointer; wrapping the name in std::string makes this compare
        // characters instead of addresses. Score goes from 1 to 2 and the other eleven keys get
        // the value they already have, which leaves one to write.
        if (k.text) store.setString(k.key, "off");
        else store.setInt(k.key, k.key == std::string("Score") ? 2 : 1);
    }
    EXPECT_EQ(store.dirtyCount(), 1u);
    const std::uint64_t before = store.statementsExecuted();
    const std::int64_t changes = store.database().totalChanges();
    store.commit();
    EXPECT_EQ(store.statementsExecuted() - before, 3u); // BEGIN, one upsert, COMMIT
    // Counts changed rows, so BEGIN and COMMIT add nothing and the single upsert gives 1.
    EXPECT_EQ(store.database().totalChanges() - changes, 1);
    // The same key changed many times before a commit is written once.
    store.setInt("Score", 3);
    store.setInt("Score", 4);
    store.setInt("Score", 5);
    EXPECT_EQ(store.dirtyCount(), 1u);
}

// The body does not commit, so the values read below can have been written by the store's
// destructor alone.
TEST_F(ProgressStoreTest, DestructorFlushes) {
    session([&](ProgressStore& store) {
        store.setInt("gold", 500);
        store.setString("Pause", "off");
    });
    ProgressStore store(log);
    store.open(path);
    EXPECT_EQ(store.getInt("gold"), 500);
    EXPECT_EQ(store.getString("Pause"), "off");
}

// A value set before open() beats the one in the file: gold is 1 there and 2 in memory, so 2 stays
// and waits as the one changed key. Record was not set beforehand and is loaded from the file.
TEST_F(ProgressStoreTest, ValuesWrittenBeforeOpenAreKeptAndWin) {
    session([&](ProgressStore& store) {
        store.setInt("gold", 1);
        store.setInt("Record", 9);
    });
    ProgressStore store(log);
    store.setInt("gold", 2);
    store.open(path);
    EXPECT_EQ(store.getInt("gold"), 2);
    EXPECT_EQ(store.getInt("Record"), 9);
    EXPECT_EQ(store.dirtyCount(), 1u);
}

TEST_F(ProgressStoreTest, FileIsWalWithNormalSyncAndCarriesOurMarker) {
    ProgressStore store(log);
    store.open(path);
    Database& db = store.database();
    tw::Statement mode = db.prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.columnText(0), "wal");
    EXPECT_EQ(db.queryInt("PRAGMA synchronous"), 1); // NORMAL
    // The application id and the layout version are what the cases of foreign files further down
    // alter or leave out, so a file without the right pair is not taken for a store.
    EXPECT_EQ(db.queryInt("PRAGMA application_id"), ProgressStore::kApplicationId);
    EXPECT_EQ(db.queryInt("PRAGMA user_version"), ProgressStore::kLayoutVersion);
}

TEST_F(ProgressStoreTest, OtherModulesKeepTheirTablesInTheSameFile) {
    session([&](ProgressStore& store) {
        Database& db = store.database();
        db.exec("CREATE TABLE IF NOT EXISTS achievements(id TEXT PRIMARY KEY, progress REAL)");
        // A local of the body, so it is gone before the store is destroyed. A statement that lived
        // on would keep the file open, and the next store would find it in use.
        tw::Statement insert = db.prepare("INSERT INTO achievements(id, progress) VALUES (?1, ?2)");
        insert.bindText(1, "achievement_first").bindDouble(2, 100.0);
        // step() returns true when there is a row to read, and an INSERT gives none.
        EXPECT_FALSE(insert.step());
        store.setInt("gold", 8);
    });
    ProgressStore store(log);
    store.open(path);
    EXPECT_TRUE(storeLines().empty()); // the extra table does not make the file foreign
    EXPECT_TRUE(asideFiles().empty());
    EXPECT_EQ(store.getInt("gold"), 8);
    tw::Statement select = store.database().prepare("SELECT progress FROM achievements WHERE id = ?1");
    select.bindText(1, "achievement_first");
    ASSERT_TRUE(select.step());
    EXPECT_DOUBLE_EQ(select.columnDouble(0), 100.0);
}

TEST_F(ProgressStoreTest, EmptyFileBecomesAFreshStore) {
    // SQLite takes a file of zero bytes for a valid empty database, so there is nothing to move
    // aside or to report.
    writeFile(path, "");
    ProgressStore store(log);
    store.open(path);
    EXPECT_FALSE(store.inMemoryOnly());
    EXPECT_TRUE(storeLines().empty());
    EXPECT_TRUE(asideFiles().empty());
    store.setInt("gold", 4);
    store.commit();
    EXPECT_EQ(store.dirtyCount(), 0u);
}

TEST_F(ProgressStoreTest, MalformedRowsAreIgnoredWithOneLine) {
    session([&](ProgressStore& store) { store.setInt("gold", 6); });
    // Both rows have kind 0 with their value in ivalue. 'abc' is not a number and 5000000000 is
    // above the 32-bit limit of 2147483647, so each is skipped, while the good row beside them
    // still loads. Two bad rows share one log line.
    execOn(path, "INSERT INTO progress(key, kind, ivalue, tvalue) VALUES ('Text', 0, 'abc', NULL);"
                 "INSERT INTO progress(key, kind, ivalue, tvalue) VALUES ('Big', 0, 5000000000, NULL);");
    ProgressStore store(log);
    store.open(path);
    ASSERT_EQ(storeLines().size(), 1u);
    EXPECT_NE(storeLines()[0].find("2 malformed rows"), std::string::npos);
    EXPECT_EQ(store.getInt("gold"), 6);
    EXPECT_FALSE(store.has("Big"));
    EXPECT_EQ(store.getInt("Text", 7), 7);
    store.setInt("Big", 1); // replaces the bad row
    store.commit();
    EXPECT_EQ(store.dirtyCount(), 0u);
}

TEST_F(ProgressStoreTest, MemoryPathIsNotAFault) {
    ProgressStore store(log);
    store.open(":memory:");
    // inMemoryOnly() tells of a fallback, not of where the data lives. Here memory is what the
    // caller asked for, so the store is in order and logs nothing.
    EXPECT_FALSE(store.inMemoryOnly());
    store.setInt("gold", 3);
    store.commit();
    EXPECT_EQ(store.dirtyCount(), 0u);
    EXPECT_EQ(store.getInt("gold"), 3);
    EXPECT_TRUE(storeLines().empty());
}

TEST_F(ProgressStoreTest, DefaultPathFollowsXdgThenHomeAndCreatesTheFolder) {
    // Copies the text, because the pointer getenv returns may not survive the setenv calls below.
    // An unset variable gives nullopt, which is not the same as one set to an empty text.
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto xdg = saved("XDG_DATA_HOME");
    const auto home = saved("HOME");

    ::setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
    // Nothing stands below the test's folder yet, so the call itself must have made the folders
    // that the next check finds.
    EXPECT_EQ(ProgressStore::defaultPath(), (dir / "xdg" / "tumbleway" / "progress.db").string());
    EXPECT_TRUE(fs::is_directory(dir / "xdg" / "tumbleway"));

    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", (dir / "home").c_str(), 1);
    EXPECT_EQ(ProgressStore::defaultPath(), (dir / "home" / ".local" / "share" / "tumbleway" / "progress.db").string());
    EXPECT_TRUE(fs::is_directory(dir / "home" / ".local" / "share" / "tumbleway"));

    ::setenv("XDG_DATA_HOME", "relative/dir", 1); // not absolute: ignored, as the XDG rules say
    // HOME still points into the test's folder from the step before, so the fallback gives the
    // same path again.
    EXPECT_EQ(ProgressStore::defaultPath(), (dir / "home" / ".local" / "share" / "tumbleway" / "progress.db").string());

    // The environment belongs to the whole process, so later tests need it as it was, and a
    // variable that was unset is unset again. The checks above are EXPECT ones, which carry on
    // after a failure, so a failed check does not skip this.
    if (xdg) ::setenv("XDG_DATA_HOME", xdg->c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    if (home) ::setenv("HOME", home->c_str(), 1);
    else ::unsetenv("HOME");
}

// ---- Files that are not our store ----

struct BadFile {
    const char* name;
    const char* problem; // a word of the log line
    std::function<void(const std::string& path)> make;
};

// Leaves a closed, valid store with key0 to key49, each a text of 60 letters, written by the
// destructor at the end. It has a log of its own, so nothing it says enters the line counts of the
// test that calls it.
void makeGoodStore(const std::string& path) {
    tw::Log quiet;
    quiet.setEcho(false);
    ProgressStore store(quiet);
    store.open(path);
    for (int i = 0; i < 50; ++i) store.setString("key" + std::to_string(i), std::string(60, 'v'));
}

// ctest names the cases by this, not by their bytes.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

// Each case gives a file the store must refuse and a piece of the reason it must log. The reasons
// differ on purpose, so a case passes only when the store refuses the file for the right one.
const BadFile kBadFiles[] = {
    {"RandomBytes", "not an SQLite database", [](const std::string& p) { writeFile(p, randomBytes(4096, 1)); }},
    {"SqliteHeaderThenGarbage", "database",
     [](const std::string& p) { writeFile(p, std::string("SQLite format 3", 16) + randomBytes(8176, 2)); }},
    {"ForeignProgressTable", "tables: progress",
     [](const std::string& p) {
         // Shares the table's name with the store but neither its marker nor its columns, so a
         // check of the name alone would accept it.
         execOn(p, "CREATE TABLE progress(name TEXT, score INTEGER); INSERT INTO progress VALUES ('a', 1);");
     }},
    {"OurMarkerForeignColumns", "columns (name, score)",
     [](const std::string& p) {
         // With an application id and a version already set, it is the columns that give this file
         // away, and the log line lists the ones it found.
         execOn(p, "PRAGMA application_id = 1415007321; PRAGMA user_version = 1;"
                   "CREATE TABLE progress(name TEXT, score INTEGER);");
     }},
    {"ForeignProgramDatabase", "another program",
     [](const std::string& p) { execOn(p, "CREATE TABLE users(id INTEGER PRIMARY KEY, name TEXT)"); }},
    {"OurMarkerUnknownVersion", "version 99",
     [](const std::string& p) {
         makeGoodStore(p);
         // The rest of the file is still a good store. An unknown version alone is enough to have
         // it moved aside rather than read.
         execOn(p, "PRAGMA user_version = 99");
     }},
    {"OurMarkerWithoutTable", "lacks the table",
     [](const std::string& p) {
         makeGoodStore(p);
         // The marker stays in the file's header when the table goes, so the marker does not prove
         // that the table is there.
         execOn(p, "DROP TABLE progress");
     }},
    {"DamagedPage", "is damaged",
     [](const std::string& p) {
         makeGoodStore(p);
         // SQLite moves the WAL's content into the main file when the last connection closes, so
         // this one file holds all the pages by now.
         std::string bytes = readFile(p);
         ASSERT_GE(bytes.size(), 8192u); // page 2 holds the table
         // Bytes 4096 to 4159 are the start of page 2, where that page's header lies. Page 1 with
         // the file header stays whole, so the damage does not show in the first bytes of the
         // file.
         for (std::size_t i = 4096; i < 4096 + 64; ++i) bytes[i] = '\xff';
         writeFile(p, bytes);
     }},
};

class BadFileTest : public ProgressStoreTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadFileTest, IsMovedAsideWithOneLineAndAFreshStoreWorks) {
    const BadFile& bad = GetParam();
    bad.make(path);
    ASSERT_TRUE(fs::exists(path));
    // Compared below with the file moved aside, which must hold the same bytes: the store may
    // rename a file it refuses but not alter it.
    const std::string original = readFile(path);
    log.takeNew();
    session([&](ProgressStore& store) {
        EXPECT_FALSE(store.inMemoryOnly());
        store.setInt("gold", 5);
        store.commit();
        EXPECT_EQ(store.dirtyCount(), 0u);
    });
    const auto lines = storeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find('\n'), std::string::npos);
    EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(bad.problem), std::string::npos) << lines[0];
    // The line also gives the new name, so that the player can find the old file.
    EXPECT_NE(lines[0].find(".corrupt-"), std::string::npos) << lines[0];

    const auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0]), original);

    ProgressStore again(log);
    again.open(path);
    EXPECT_EQ(again.getInt("gold"), 5);
    // The second opening meets a healthy store and adds no line, so the count is still the one
    // from the first.
    EXPECT_EQ(storeLines().size(), 1u);
}

// GoogleTest accepts letters, digits and underscores in a case name and wants each name once per
// suite, which a new entry's name field has to respect.
INSTANTIATE_TEST_SUITE_P(Files, BadFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- What is not a regular file is never moved or replaced ----

struct NotAFile {
    const char* name;
    const char* kind;                                // as the line says it
    const char* suffix;                              // where it stands: the store's path or a companion's
    std::function<bool(const std::string& at)> make; // false: this machine cannot make it (not root)
};

// ctest names the cases by this, not by their bytes.
void PrintTo(const NotAFile& c, std::ostream* os) { *os << c.name; }

// Things SQLite could not use as a file or that would be harmed by a rename. They are left where
// they are, unlike the bad regular files above, and the store falls back to memory.
const NotAFile kNotFiles[] = {
    {"Folder", "a folder", "", [](const std::string& at) { return fs::create_directory(at); }},
    {"Fifo", "a named pipe (FIFO)", "", [](const std::string& at) { return ::mkfifo(at.c_str(), 0600) == 0; }},
    // A null device of our own, made where the test may (as root), like the system's one.
    {"CharacterDevice", "a character device", "",
     [](const std::string& at) { return ::mknod(at.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; }},
    {"LinkToADevice", "a character device", "",
     [](const std::string& at) {
         // The device stands beside the path and the path is a link to it. The kind reported is
         // that of the target, while the test later checks that the link itself is still there.
         const std::string node = at + ".node";
         return ::mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0 && ::symlink(node.c_str(), at.c_str()) == 0;
     }},
    {"FifoAsTheWal", "a named pipe (FIFO)", "-wal",
     [](const std::string& at) { return ::mkfifo(at.c_str(), 0600) == 0; }},
};

class NotAFileTest : public ProgressStoreTest, public ::testing::WithParamInterface<NotAFile> {};

TEST_P(NotAFileTest, IsLeftAsItIsAndTheSessionKeepsToMemory) {
    const NotAFile& thing = GetParam();
    // With the suffix "-wal" the odd thing is progress.db-wal, while the store is still opened at
    // progress.db. The log line must name the companion, since that is what stands in the way.
    const std::string at = path + thing.suffix;
    // Making a device node needs root, so an ordinary user skips those cases instead of failing
    // them.
    if (!thing.make(at)) GTEST_SKIP() << "cannot make " << thing.kind << " here: " << std::strerror(errno);
    struct stat before {};
    // lstat looks at a link itself and not at its target, so a link that was replaced by something
    // else would show.
    ASSERT_EQ(::lstat(at.c_str(), &before), 0);

    EXPECT_EQ(tw::StoreFile::unusableKind(at), thing.kind);
    session([&](ProgressStore& store) {
        EXPECT_TRUE(store.inMemoryOnly());
        store.setInt("gold", 5);
        store.commit();
        EXPECT_EQ(store.getInt("gold"), 5);
    });
    const auto lines = storeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "store: " + at + " is " + thing.kind +
                  ", not a progress file; it is left as it is and progress is kept in memory for this session");
    struct stat after {};
    ASSERT_EQ(::lstat(at.c_str(), &after), 0) << "moved away";
    // The inode, the mode with its file type, and the device number together show that the thing
    // was neither exchanged nor changed.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_TRUE(asideFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Things, NotAFileTest, ::testing::ValuesIn(kNotFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Paths are paths ----

TEST_F(ProgressStoreTest, APathStartingWithFileIsAFileNotAnSqliteUri) {
    const fs::path here = fs::current_path();
    // The name used here is relative, so the test moves into its own folder. The working directory
    // belongs to the process and is set back before the last checks.
    fs::current_path(dir);
    // Read as a URI, this would open a database in memory and leave no file. Reading 31 back
    // through a second store and finding a regular file with this literal name show that it was
    // taken as a plain path.
    const std::string name = "file:q.db?mode=memory";
    {
        ProgressStore store(log);
        store.open(name);
        EXPECT_FALSE(store.inMemoryOnly());
        store.setInt("gold", 31);
        store.commit();
    }
    ProgressStore again(log);
    again.open(name);
    EXPECT_EQ(again.getInt("gold"), 31);
    fs::current_path(here);
    EXPECT_TRUE(fs::is_regular_file(dir / name));
    EXPECT_TRUE(storeLines().empty());
}

// ---- One game per store ----

TEST_F(ProgressStoreTest, ASecondStoreOnAFileInUseSaysSoAndTakesItWhenTheFirstLetsGo) {
    // Two stores in one process stand in for two running games, which is why the process id
    // expected in the log line is this test's own.
    ProgressStore first(log);
    first.open(path);
    first.setInt("gold", 85);
    first.setInt("Record", 1);
    first.commit();
    ProgressStore second(log);
    second.open(path);
    EXPECT_TRUE(second.inMemoryOnly());
    EXPECT_TRUE(second.inUseElsewhere());
    EXPECT_FALSE(second.notice().empty()) << "the player must be told, not only the log";
    EXPECT_EQ(second.getInt("gold"), 85) << "starts from the file in use, read once";
    // Kept in the second store's memory; the file still says 85 until the first store lets go.
    second.setInt("gold", 84);
    second.commit();
    EXPECT_EQ(second.dirtyCount(), 1u) << "what it changed must wait for the file";
    ASSERT_EQ(storeLines().size(), 1u);
    EXPECT_EQ(storeLines()[0], "store: " + path + " is in use by another running game (process " +
                                   std::to_string(::getpid()) +
                                   "); this one keeps its progress in memory and saves what it changes there when "
                                   "that game closes");

    // Record goes from 1 to 3 after the second store has read the file. Seeing 3 there later
    // proves that it reads the file again on taking it over, rather than writing back its early
    // copy.
    first.setInt("Record", 3);
    EXPECT_TRUE(first.flush());
    first.open(":memory:"); // lets the file go
    // flush() tries for the file again. Now that it is free, the store takes it, loads the keys it
    // did not change and writes the one it did.
    EXPECT_TRUE(second.flush());
    EXPECT_FALSE(second.inUseElsewhere());
    EXPECT_FALSE(second.inMemoryOnly());
    EXPECT_TRUE(second.notice().empty());
    EXPECT_EQ(second.getInt("gold"), 84);
    EXPECT_EQ(second.getInt("Record"), 3) << "a key the second store never wrote comes from the file";
    ASSERT_EQ(storeLines().size(), 2u);
    EXPECT_NE(storeLines()[1].find("is free now that the other game has closed; 1 changed key"), std::string::npos)
        << storeLines()[1];

    // Lets the file go, so that the last store really opens it and does not just read it as a
    // shut-out one.
    second.open(":memory:");
    ProgressStore later(log);
    later.open(path);
    EXPECT_EQ(later.getInt("gold"), 84);
    EXPECT_EQ(later.getInt("Record"), 3);
}

TEST_F(ProgressStoreTest, ASecondStoreStillShutOutAtExitSaysWhatIsLost) {
    ProgressStore first(log);
    first.open(path);
    {
        ProgressStore second(log);
        second.open(path);
        second.setInt("gold", 84);
        EXPECT_FALSE(second.flush()) << "progress that was never written is no success";
    }
    // One line comes from the opening and one from the failed flush. The second store's destructor
    // has run by now and adds no third.
    ASSERT_EQ(storeLines().size(), 2u);
    EXPECT_NE(storeLines()[1].find("another running game still has it; this session's progress is lost"),
              std::string::npos)
        << storeLines()[1];
}

// The local services keep statements on the store's connection, and SQLite keeps the file open until the last
// of them is gone (the services module outlives the store): the hold must last as long, or a second game gets
// in while this one still has the file open and finds it busy.
TEST_F(ProgressStoreTest, TheHoldLastsAsLongAsAStatementOfAnotherModuleKeepsTheFileOpen) {
    // Optional, so that the statement can outlive the store below and be dropped at a chosen
    // moment.
    std::optional<Statement> kept;
    {
        ProgressStore first(log);
        first.open(path);
        first.setInt("gold", 5);
        kept = first.database().prepare("SELECT 1");
    }
    ProgressStore second(log);
    second.open(path);
    EXPECT_TRUE(second.inUseElsewhere()) << "the hold went while the file was still open";
    second.setInt("Record", 9);
    // Dropping the last statement closes the old connection and with it ends the hold, so the very
    // next flush can take the file.
    kept.reset();
    EXPECT_TRUE(second.flush());
    EXPECT_FALSE(second.inUseElsewhere());
    EXPECT_FALSE(second.inMemoryOnly());
    EXPECT_EQ(second.getInt("gold"), 5);
}

TEST_F(ProgressStoreTest, OpeningTheSameFileAgainWhileAStatementKeepsTheOldConnectionIsNoSecondGame) {
    ProgressStore store(log);
    store.open(path);
    store.setInt("gold", 5);
    // Keeps the first connection alive across the second open(), so for a moment the store has two
    // on the same file.
    Statement kept = store.database().prepare("SELECT 1");
    store.open(path);
    EXPECT_FALSE(store.inUseElsewhere()) << "the store took its own old connection for another game";
    EXPECT_FALSE(store.inMemoryOnly());
    EXPECT_EQ(store.getInt("gold"), 5);
    // The message is evaluated only if the check fails, when there is a first line to show, so the
    // index is not out of range.
    EXPECT_TRUE(storeLines().empty()) << storeLines()[0];
}

// Every name that reaches the file, and whatever stands where a lock file once was, meets the same hold.
struct OtherName {
    const char* name;
    std::function<std::string(const fs::path& dir, const std::string& store)> make; // the path the second uses
};
void PrintTo(const OtherName& c, std::ostream* os) { *os << c.name; }

// The first three cases reach the file by another path. The other four keep the path and put
// something at the store's name with ".lock" added, which must neither stop the first store from
// holding the file nor let the second one in.
const OtherName kOtherNames[] = {
    {"SymbolicLink",
     [](const fs::path& dir, const std::string& store) {
         fs::create_symlink(store, dir / "link.db");
         return (dir / "link.db").string();
     }},
    {"HardLink",
     [](const fs::path& dir, const std::string& store) {
         fs::create_hard_link(store, dir / "hard.db");
         return (dir / "hard.db").string();
     }},
    {"AnotherSpelling",
     [](const fs::path& dir, const std::string&) {
         fs::create_directories(dir / "sub");
         // dir/sub/../progress.db is the same file as dir/progress.db but a different text, so
         // comparing path strings would miss it. The folder sub has to exist for the path to
         // resolve.
         return (dir / "sub" / ".." / "progress.db").string();
     }},
    {"FolderAtTheLockName",
     [](const fs::path&, const std::string& store) {
         fs::create_directory(store + ".lock");
         return store;
     }},
    {"FifoAtTheLockName",
     [](const fs::path&, const std::string& store) {
         EXPECT_EQ(::mkfifo((store + ".lock").c_str(), 0600), 0);
         return store;
     }},
    {"DanglingLinkAtTheLockName",
     [](const fs::path& dir, const std::string& store) {
         fs::create_symlink(dir / "nowhere", store + ".lock");
         return store;
     }},
    {"HardLinkToAFileOfTheUserAtTheLockName",
     [](const fs::path& dir, const std::string& store) {
         // The letter and the name ending in .lock are now one file, so anything written or
         // truncated at the lock name would show up in the letter.
         writeFile(dir / "letter.txt", "Dear diary");
         fs::create_hard_link(dir / "letter.txt", store + ".lock");
         return store;
     }},
};

class OtherNameTest : public ProgressStoreTest, public ::testing::WithParamInterface<OtherName> {};

TEST_P(OtherNameTest, MeetsTheHoldOfTheGameThatHasTheFile) {
    // Made first, because a hard link needs a file to point to.
    makeGoodStore(path);
    // Runs before the first store opens, so whatever is at the lock name is there when the hold is
    // taken.
    const std::string other = GetParam().make(dir, path);
    ProgressStore first(log);
    first.open(path);
    ProgressStore second(log);
    second.open(other);
    EXPECT_FALSE(first.inUseElsewhere());
    EXPECT_TRUE(second.inUseElsewhere()) << other;
    second.setInt("gold", 9);
    second.commit();
    EXPECT_EQ(first.getString("key1"), std::string(60, 'v'));
    if (fs::exists(dir / "letter.txt")) {
        EXPECT_EQ(readFile(dir / "letter.txt"), "Dear diary");
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, OtherNameTest, ::testing::ValuesIn(kOtherNames),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgressStoreTest, TheExitCommitWaitsForALockAndSaysWhenItCannotWrite) {
    session([&](ProgressStore& store) {
        Database other;
        // A bare connection and not a second store, so the hold between games plays no part and
        // SQLite's own write lock is what flush() meets.
        other.open(path);
        // Let go within the wait: the exit commit gets through.
        other.exec("BEGIN IMMEDIATE");
        store.setInt("gold", 1);
        // flush() blocks this thread while it waits, so another thread has to end the transaction.
        // The 300 milliseconds must stay below the time flush() is ready to wait.
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            other.exec("ROLLBACK");
        });
        EXPECT_TRUE(store.flush());
        // The connection may be used here again once the other thread is done with it.
        release.join();
        EXPECT_EQ(store.dirtyCount(), 0u);
        // Held past the wait: false, and one line saying what is lost.
        other.exec("BEGIN IMMEDIATE");
        store.setInt("gold", 2);
        EXPECT_FALSE(store.flush());
        other.exec("ROLLBACK");
        EXPECT_EQ(store.getInt("gold"), 2);
    });
    const auto lines = storeLines();
    // The flush that had to wait but got through logs nothing. The three lines are the busy error,
    // the loss reported by the second flush, and the recovery at the end.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("SQLITE_BUSY"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "store: 1 changed key could not be written to " + path +
                            " at exit; this session's last progress is lost");
    // The lock gone, the store's own last commit (its destructor) wrote it after all.
    EXPECT_EQ(lines[2], "store: commits to " + path + " work again; 1 changed key written");
}

// ---- A file replaced behind the game's back ----

struct Replacement {
    const char* name;
    const char* says;
    // Called while the store has the file open, so its connection may still refer to the old file
    // afterwards.
    std::function<void(const std::string& path)> act;
};

// ctest names the cases by this, not by their bytes.
void PrintTo(const Replacement& c, std::ostream* os) { *os << c.name; }

const Replacement kReplacements[] = {
    {"Removed", "was removed",
     [](const std::string& p) {
         fs::remove(p);
         fs::remove(p + "-wal");
         fs::remove(p + "-shm");
     }},
    {"RenamedAway", "was removed", [](const std::string& p) { fs::rename(p, p + ".old"); }},
    {"AnotherFileMovedIn", "was replaced by another file",
     [](const std::string& p) {
         // A rename puts a different file at the path, while the store's open connection still has
         // the one that stood there before. Writes through it would succeed and yet be gone for
         // the next session.
         writeFile(p + ".new", "notes, not progress");
         fs::rename(p + ".new", p);
     }},
    {"OverwrittenInPlace", "was overwritten",
     [](const std::string& p) {
         // Opening for both reading and writing neither truncates the file nor makes a new one.
         // Just the first 16 bytes change, the place of SQLite's header string, so the file's
         // identity alone does not show what happened.
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         f.write("Shopping list...", 16);
     }},
};

class ReplacedFileTest : public ProgressStoreTest, public ::testing::WithParamInterface<Replacement> {};

TEST_P(ReplacedFileTest, IsNoticedAtTheNextCommitAndEveryValueGoesToAFreshStore) {
    const Replacement& r = GetParam();
    session([&](ProgressStore& store) {
        store.setInt("gold", 10);
        store.setString("Music", "off");
        store.commit();
        // Written to the file itself, so its header carries our marker.
        store.database().exec("PRAGMA wal_checkpoint(TRUNCATE)");
        r.act(path);
        store.setInt("Record", 4);
        store.commit();
        EXPECT_EQ(store.dirtyCount(), 0u);
        store.setInt("Record", 5);
        store.commit();
    });
    const auto lines = storeLines();
    ASSERT_GE(lines.size(), 1u);
    // The three values are gold, Music and Record. The first two were already committed and no
    // longer waiting, but the file that held them is gone, so all values must be written and not
    // just the changed one.
    EXPECT_EQ(lines[0], "store: " + path + " " + r.says +
                            " while the game ran; this session's 3 values go to a fresh store there");
    ProgressStore next(log);
    next.open(path);
    EXPECT_EQ(next.getInt("gold"), 10);
    EXPECT_EQ(next.getString("Music"), "off");
    // 4 was written by the commit that noticed the change and 5 by the one after it, so the fresh
    // store must also take ordinary commits.
    EXPECT_EQ(next.getInt("Record"), 5);
}

INSTANTIATE_TEST_SUITE_P(Ways, ReplacedFileTest, ::testing::ValuesIn(kReplacements),
                         [](const auto& info) { return std::string(info.param.name); });

// SQLite finds a WAL by its name, so a stale one left behind would stand beside the fresh database
// as if it belonged to it. The companions go along under the new name with their suffixes, and
// they are not counted as copies of their own.
TEST_F(ProgressStoreTest, CompanionFilesMoveAlong) {
    writeFile(path, randomBytes(4096, 3));
    writeFile(path + "-wal", "stale wal");
    writeFile(path + "-shm", "stale shm");
    expectWorkingStoreAt(path);
    const auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0].string() + "-wal"), "stale wal");
    EXPECT_EQ(readFile(aside[0].string() + "-shm"), "stale shm");
}

TEST_F(ProgressStoreTest, EarlierCopiesAreNeverOverwritten) {
    const std::string first = randomBytes(4096, 4);
    const std::string second = randomBytes(4096, 5);
    writeFile(path, first);
    // An empty session is enough: opening moves the bad file away and sets up a fresh store, which
    // the next writeFile replaces with bad bytes again.
    session();
    writeFile(path, second);
    session();
    auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents = {readFile(aside[0]), readFile(aside[1])};
    // Either order is accepted, since the list need not come in the order of the moves. What
    // counts is that both contents survive.
    EXPECT_TRUE((contents[0] == first && contents[1] == second) || (contents[0] == second && contents[1] == first));
    EXPECT_EQ(storeLines().size(), 2u);
}

TEST_F(ProgressStoreTest, UnusablePathKeepsGoingInMemoryWithOneLine) {
    // A path that leads through a regular file fails for root too, which missing permissions would
    // not.
    writeFile(dir / "notadir", "a file where a folder should be");
    const std::string bad = (dir / "notadir" / "progress.db").string();
    ProgressStore store(log);
    store.open(bad);
    EXPECT_TRUE(store.inMemoryOnly());
    ASSERT_EQ(storeLines().size(), 1u);
    EXPECT_NE(storeLines()[0].find(bad), std::string::npos);
    EXPECT_NE(storeLines()[0].find("in memory"), std::string::npos);
    store.setInt("gold", 12);
    store.setString("Music", "off");
    store.commit();
    EXPECT_EQ(store.getInt("gold"), 12);
    EXPECT_EQ(store.getString("Music"), "off");
    // The fallback takes commits like any store, so nothing stays waiting. This differs from a
    // store shut out by another game, whose changes stay counted because they can still reach the
    // file.
    EXPECT_EQ(store.dirtyCount(), 0u);
    // Other modules still get a working (in-memory) database.
    EXPECT_NO_THROW(store.database().exec("CREATE TABLE scores(id TEXT)"));
    EXPECT_EQ(storeLines().size(), 1u);
    EXPECT_EQ(readFile(dir / "notadir"), "a file where a folder should be");
}

TEST_F(ProgressStoreTest, LockedFileIsNotMovedAside) {
    makeGoodStore(path);
    Database other;
    other.open(path);
    // In WAL mode BEGIN EXCLUSIVE by itself still lets other connections read. The exclusive
    // locking mode keeps them out as well, and so the store cannot even look into the file.
    other.exec("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM progress;");
    session([&](ProgressStore& store) {
        EXPECT_TRUE(store.inMemoryOnly());
        store.setInt("gold", 1);
        store.commit();
        EXPECT_EQ(store.getInt("gold"), 1);
    });
    ASSERT_EQ(storeLines().size(), 1u);
    EXPECT_NE(storeLines()[0].find("SQLITE_BUSY"), std::string::npos) << storeLines()[0];
    EXPECT_NE(storeLines()[0].find("in memory"), std::string::npos) << storeLines()[0];
    // A busy file says nothing about its content. Moving it aside would take a good store away
    // from whoever is using it.
    EXPECT_TRUE(asideFiles().empty());
    other.exec("ROLLBACK");
    other.close();
    ProgressStore store(log);
    store.open(path);
    // Once the lock is gone the file opens with its old content, and the line count stays at one.
    EXPECT_EQ(store.getString("key1"), std::string(60, 'v'));
    EXPECT_EQ(storeLines().size(), 1u);
}

// ---- Commits the disk refuses ----

struct CommitFault {
    const char* name;
    const char* code;
    // Gets both connections, because a fault may be set on the store's own or come from the other
    // one.
    std::function<void(ProgressStore& store, Database& other, const std::string& path)> inject;
    std::function<void(ProgressStore& store, Database& other)> clear;
};

// ctest names the cases by this, not by their bytes.
void PrintTo(const CommitFault& c, std::ostream* os) { *os << c.name; }

// Each fault is set on a live connection and can be undone there, so one store goes through
// failure and recovery without being reopened.
const CommitFault kCommitFaults[] = {
    // A connection that may not write (what a read-only file gives; works as root, which ignores chmod).
    {"ReadOnly", "SQLITE_READONLY",
     [](ProgressStore& s, Database&, const std::string&) { s.database().exec("PRAGMA query_only = ON"); },
     [](ProgressStore& s, Database&) { s.database().exec("PRAGMA query_only = OFF"); }},
    // Another connection holds the write lock.
    {"Busy", "SQLITE_BUSY",
     [](ProgressStore&, Database& other, const std::string& p) {
         other.open(p);
         other.exec("BEGIN IMMEDIATE");
     },
     [](ProgressStore&, Database& other) { other.exec("ROLLBACK"); }},
    // The file may not grow: a full disk.
    {"DiskFull", "SQLITE_FULL",
     [](ProgressStore& s, Database&, const std::string&) { s.database().exec("PRAGMA max_page_count = 1"); },
     [](ProgressStore& s, Database&) { s.database().exec("PRAGMA max_page_count = 1073741823"); }},
};

class CommitFaultTest : public ProgressStoreTest, public ::testing::WithParamInterface<CommitFault> {};

TEST_P(CommitFaultTest, KeepsValuesLogsOncePerStreakAndRetries) {
    const CommitFault& fault = GetParam();
    const std::string big(200000, 'x'); // needs new pages, so a full disk refuses it
    // Declared outside the session, so that it outlives the store.
    Database other;
    session([&](ProgressStore& store) {
        store.setInt("gold", 10);
        store.commit();
        ASSERT_EQ(store.dirtyCount(), 0u);

        fault.inject(store, other, path);
        store.setInt("gold", 20);
        store.setString("Music", "off");
        // SQLite does not lower the page limit below the file's present size, so the two small
        // values might still fit into pages that exist. This one cannot, and it makes the whole
        // commit fail.
        store.setString("Big", big);
        for (int frame = 0; frame < 5; ++frame) store.commit();
        // A commit writes all or nothing: gold, Music and Big all keep waiting after five failed
        // tries, and the values can still be read from memory.
        EXPECT_EQ(store.dirtyCount(), 3u);
        EXPECT_TRUE(store.commitFailing());
        EXPECT_EQ(store.getInt("gold"), 20);
        EXPECT_EQ(store.getString("Music"), "off");
        ASSERT_EQ(failureLines(), 1u);
        EXPECT_NE(storeLines()[0].find(fault.code), std::string::npos) << storeLines()[0];
        EXPECT_NE(storeLines()[0].find(path), std::string::npos) << storeLines()[0];

        fault.clear(store, other);
        store.commit();
        EXPECT_EQ(store.dirtyCount(), 0u);
        EXPECT_FALSE(store.commitFailing());

        // A new failure after a success logs again.
        fault.inject(store, other, path);
        store.setString("Big", big + "y");
        store.commit();
        store.commit();
        EXPECT_EQ(failureLines(), 2u);
        // Lifted before the session ends, so that the destructor can write the longer text that
        // the two commits could not.
        fault.clear(store, other);
    });
    other.close();
    ProgressStore store(log);
    store.open(path);
    EXPECT_EQ(store.getInt("gold"), 20);
    EXPECT_EQ(store.getString("Music"), "off");
    EXPECT_EQ(store.getString("Big"), big + "y"); // the destructor's flush wrote the last change
    EXPECT_TRUE(asideFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, CommitFaultTest, ::testing::ValuesIn(kCommitFaults),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// The page's hold across its tabs (StoreLock's outer hold): while it says no, the store is in use as it is
// for a second game; once it says yes, the store takes the file and writes only what it changed.
TEST_F(ProgressStoreTest, WhileThePlatformsOuterHoldSaysNoTheStoreIsInUseAndTakesTheFileOnceItSaysYes) {
    {
        // Puts Record into the file and lets the file go at the end of the block, so that nothing
        // but the outer hold stands in the next store's way.
        ProgressStore earlier(log);
        earlier.open(path);
        earlier.setInt("Record", 7);
        EXPECT_TRUE(earlier.flush());
    }
    // Static, so that the lambda can read it without a capture. It is set apart from its
    // declaration because a static is initialized once per process, and a repeated run would
    // otherwise start with the true left by the last one.
    static bool outerHeld;
    outerHeld = false;
    tw::StoreLock::setOuterHold([] { return outerHeld; });
    ProgressStore store(log);
    store.open(path);
    EXPECT_TRUE(store.inUseElsewhere());
    EXPECT_FALSE(store.notice().empty());
    store.setInt("gold", 5);
    outerHeld = true;
    EXPECT_TRUE(store.flush());
    // The hold is set for all stores and not for this one, so it is taken away again before later
    // tests open theirs.
    tw::StoreLock::setOuterHold(nullptr);
    EXPECT_FALSE(store.inUseElsewhere());
    EXPECT_EQ(store.getInt("Record"), 7) << "a key this store never wrote comes from the file";
    EXPECT_EQ(store.getInt("gold"), 5);
}
