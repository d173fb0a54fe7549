#pragma once
// The persistent progress store: signed 32-bit integers and texts under
// UTF-8 keys, kept in memory and written to an SQLite file.
//
// - open() loads every row once; reads and writes then only touch memory. Writing the value a key already
//   holds is one lookup and one comparison and marks nothing.
// - commit() writes the keys changed since the last successful commit in one transaction, with statements
//   prepared once at open and bound with parameters. With nothing changed it runs no SQL at all.
// - The file uses WAL with synchronous=NORMAL: a killed process loses at most the last commit.
// - Faults never stop the game: a damaged file is moved aside (never overwritten) and a fresh one made; a file
//   that cannot be used now is kept as it is and the store keeps going in memory; a refused commit keeps the
//   values dirty and retries on the next commit.
//   Every fault is one log line starting "store: " (docs/store.md).
//
// Main-loop use only (not thread-safe).
#include "platform/core/EngineModule.h"
#include "platform/store/Database.h"
#include "platform/store/StoreFile.h"
#include "platform/store/StoreLock.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tw {

class Log;

// An engine module: the frame loop commits it in the commit phase of every frame.
class ProgressStore : public EngineModule {
public:
    // Marks the file as ours: PRAGMA application_id ("TWLY") and PRAGMA user_version (the layout version).
    static constexpr std::int32_t kApplicationId = kStoreApplicationId;
    static constexpr std::int32_t kLayoutVersion = kStoreLayoutVersion;

    explicit ProgressStore(Log& log);
    // Commits what is still changed.
    ~ProgressStore() override;
    ProgressStore(const ProgressStore&) = delete;
    ProgressStore& operator=(const ProgressStore&) = delete;

    // Opens (or creates) the store file; ":memory:" keeps everything in memory (tests). Opening again first
    // flushes and forgets the previous file's values. Values written before the first open() are kept and
    // win over the file's. Never throws.
    void open(const std::string& path);
    // $XDG_DATA_HOME/tumbleway/progress.db, else $HOME/.local/share/tumbleway/progress.db; creates the
    // folder.
    static std::string defaultPath();

    // The stored integer; `fallback` when the key is absent or holds a text.
    std::int32_t getInt(std::string_view key, std::int32_t fallback = 0) const;
    // The stored text; "" when the key is absent or holds an integer.
    std::string getString(std::string_view key) const;
    bool has(std::string_view key) const;
    // True when the key holds a text; false when it is absent or holds an integer.
    bool isText(std::string_view key) const {
        auto it = values_.find(key);
        return it != values_.end() && it->second.kind == Kind::Text;
    }

    void setInt(std::string_view key, std::int32_t value);
    void setString(std::string_view key, std::string_view value);

    // Writes the changed keys (one transaction); no SQL when nothing changed. Never throws.
    void commit();
    // The commit at exit: waits up to kExitWaitMs for another connection's lock. False (with one line saying
    // what is lost) when the changed keys could not be written.
    bool flush();
    static constexpr int kExitWaitMs = 2000;
    // Each frame's commit, at most once per commit interval of real time (0: every frame, as a window's
    // game runs, so a kill loses at most one frame; a headless run far faster than real time waits 1/60 s).
    void commitPhase() override;
    void setCommitInterval(double seconds) { commitInterval_ = seconds; }

    // The connection holding the store's table, for other platform modules that keep their own tables in
    // the same file (the local game-services provider). An in-memory database when the file could not be
    // used; closed only when even that failed. Statements prepared on it die with the next open().
    Database& database() { return db_; }
    // Rows another platform module keeps in its own tables of the file (the local game services' bests),
    // written in each commit's transaction, so that they follow the commit interval as the keys do:
    // `pending` says whether it has any, `write` writes them on database() and handles its own faults.
    struct CommitPart {
        std::function<bool()> pending;
        std::function<void()> write;
    };
    void addCommitPart(CommitPart part) { parts_.push_back(std::move(part)); }

    // Moves whenever a value may have changed (a write of a new value, a load, a close): callers that write
    // the same values every frame skip their lookups while it stands still and their values are unchanged.
    std::uint64_t revision() const { return revision_; }

    // step() calls the store made (loading and committing): unchanged by a commit with nothing to write.
    std::uint64_t statementsExecuted() const { return steps_; }
    // Keys changed since the last successful commit.
    std::size_t dirtyCount() const { return dirty_.size(); }
    // The path given to open().
    const std::string& path() const { return path_; }
    // True when the file could not be used and the values live only in memory for this session.
    bool inMemoryOnly() const { return memoryOnly_; }
    // True while commits fail (between a failed and the next successful commit).
    bool commitFailing() const { return failing_; }
    // True while another running game holds the file: this one reads it once, keeps to memory, keeps what it
    // changes as changed, and takes the file (loading the keys it did not change) at the first commit after that game
    // closed, or at the exit commit, which waits for it up to kHoldExitWaitMs.
    bool inUseElsewhere() const { return inUse_; }
    // How often this session took the file from a game that closed, each time loading what that game wrote
    // into the keys this session had not changed: whoever keeps copies of stored values reads them again.
    std::uint64_t takeovers() const { return takeovers_; }
    // What the player is told on the screen about the store; empty when nothing needs saying.
    std::string notice() const {
        return inUse_ ? "Another running game is using this progress file: this game saves when that one closes"
                      : std::string();
    }

private:
    double commitInterval_ = 0;
    std::chrono::steady_clock::time_point lastCommit_{};
    enum class Kind : std::uint8_t { Int = 0, Text = 1 };
    struct Entry {
        Kind kind = Kind::Int;
        bool dirty = false;
        std::int32_t ivalue = 0;
        std::string tvalue;
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
    };
    using Map = std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>>;
    void prepareStatements(Database& db);
    void dropStatements();
    void load(Database& db);
    // Flushes, closes the connection (closeConnection) and forgets the values; `next` is the path opened next.
    void close(const std::string& next);
    // Closes the connection. The hold stays when `next` names the held file (it is opened again); otherwise it
    // goes when SQLite lets the file go, never before: the local services keep statements on this connection,
    // and SQLite keeps the file open until the last of them is gone (their module outlives this one).
    void closeConnection(const std::string& next);
    void openFile();
    // Takes the hold on the file at path_; false when the session keeps to memory instead (with its line).
    bool holdFile();
    bool holdOpenedFile();
    void keepToMemory();
    // While another game holds the file: its values as they stand, read once, so that this session starts
    // from them and takes to the file only what it changes.
    void readFileInUse();
    // While in use elsewhere: tries the hold (at most every kHoldRetry unless `now`) and opens the file.
    bool takeHoldWhenFree(bool now);
    void prepareOrDrop();
    // The file was replaced or overwritten behind our back: every value goes to a fresh store at the path.
    bool reopenIfReplaced();
    void run(Statement& statement);
    Map::value_type& entry(std::string_view key);
    void markDirty(Map::value_type& node);
    bool partsPending() const;

    Log& log_;
    std::string path_;
    Map values_;
    std::vector<Map::value_type*> dirty_;
    std::vector<CommitPart> parts_;
    std::uint64_t steps_ = 0;
    std::uint64_t revision_ = 0;
    std::uint64_t takeovers_ = 0;
    bool opened_ = false;
    bool memoryOnly_ = false;
    bool failing_ = false;
    bool inUse_ = false;

    static constexpr std::chrono::milliseconds kHoldRetry{500};
    static constexpr int kHoldExitWaitMs = 5000; // the exit commit waits this long for another game to quit
    static constexpr int kReadInUseWaitMs = 200; // reading the other game's file waits this long for its commit
    std::chrono::steady_clock::time_point nextHoldTry_{};
    StoreLock lock_;
    StoreFile::Identity identity_;

    Database db_;
    Statement begin_;
    Statement upsert_;
    Statement commit_;
    Statement rollback_;
};

} // namespace tw
