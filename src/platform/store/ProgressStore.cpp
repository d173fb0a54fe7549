/*
 * Serves the game's progress from a map in memory and writes changed entries to SQLite in batches.
 * Opening first takes a hold on the file against other running games, then loads its rows; setters
 * change the map and queue the entry, and commitPhase() or flush() writes the queue in one
 * transaction. While another game has the file, the queue just grows until the hold is won, and
 * the file's rows are then merged in beneath this session's changes. The queue holds pointers to
 * map nodes, so an entry must not be erased while it is queued.
 */
#include "platform/store/ProgressStore.h"

#include "platform/core/Log.h"
#include "platform/store/StoreFile.h"

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>
#include <thread>

namespace tw {

namespace fs = std::filesystem;

namespace {

// A conflict overwrites the three value columns together, so a key that changes from number to
// text keeps no stale number.
constexpr std::string_view kUpsert = "INSERT INTO progress(key, kind, ivalue, tvalue) VALUES (?1, ?2, ?3, ?4) "
                                     "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, "
                                     "ivalue = excluded.ivalue, tvalue = excluded.tvalue";
constexpr std::string_view kSelectAll = "SELECT key, kind, ivalue, tvalue FROM progress";

std::string keys(std::size_t n) { return std::to_string(n) + (n == 1 ? " changed key" : " changed keys"); }

} // namespace

ProgressStore::ProgressStore(Log& log) : log_(log) {}

ProgressStore::~ProgressStore() {
    try {
        // commit() and not flush(), so a store destroyed while another game has the file makes one
        // try at most and does not wait.
        commit();   // the game's exit commit is flush(), which says what it could not write
    } catch (...) { // a destructor at exit must not end the program
    }
    closeConnection({});
}

std::string ProgressStore::defaultPath() {
    fs::path base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG rules ask. With it unset and
    // HOME=/home/player the result is /home/player/.local/share/tumbleway/progress.db; with
    // neither, the folder lies under the current directory.
    if (xdg && *xdg && fs::path(xdg).is_absolute()) base = xdg;
    else if (home && *home) base = fs::path(home) / ".local" / "share";
    else base = ".";
    fs::path dir = base / "tumbleway";
    std::error_code ec;
    fs::create_directories(dir, ec); // a failure shows up (and is logged) when open() cannot create the file
    return (dir / "progress.db").string();
}

void ProgressStore::open(const std::string& path) {
    // The new path is passed on so that reopening the same file keeps its hold. Before the first
    // open nothing is closed, so values set earlier survive and stay queued.
    if (opened_) close(path);
    opened_ = true;
    path_ = path;
    failing_ = false;
    inUse_ = false;
    if (path != ":memory:" && !holdFile()) return;
    openFile();
}

// True means the caller may go on and open the file. False means the in-memory database has
// already been set up here, so the caller must not open anything.
bool ProgressStore::holdFile() {
    if (lock_.holdsFileAt(path_)) return true; // the same file opened again
    std::string holder, problem;
    switch (lock_.acquire(path_, holder, problem)) {
    case StoreLock::Outcome::Held:
    case StoreLock::Outcome::NotAFile: return true; // StoreFile refuses what is not a regular file
    case StoreLock::Outcome::InUse:
        inUse_ = true;
        nextHoldTry_ = std::chrono::steady_clock::now() + kHoldRetry;
        log_.warn("store: " + path_ + " is in use by another running game" +
                  (holder.empty() ? std::string() : " (process " + holder + ")") +
                  "; this one keeps its progress in memory and saves what it changes there when that game closes");
        break;
    case StoreLock::Outcome::Unchecked:
        log_.warn("store: " + path_ + " " + problem +
                  "; it is kept as it is for the next launch and progress is kept in memory for this session");
        break;
    }
    keepToMemory();
    // Rows read now enter the map clean, so only what this session changes is written later, and
    // the other game's newer values can still replace the rest.
    if (inUse_) readFileInUse();
    return false;
}

void ProgressStore::readFileInUse() {
    try {
        Database other;
        other.open(path_, Database::Mode::ReadOnly);
        // The other game may be in the middle of a commit; waiting briefly keeps that from looking
        // like an unreadable file.
        other.setBusyTimeout(kReadInUseWaitMs);
        // A file the other game has only just made has no table yet: nothing to read, nothing to say.
        Statement table = other.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'progress'");
        if (!table.step()) return;
        table.reset();
        load(other);
    } catch (const DatabaseError& error) {
        log_.warn("store: " + path_ + " could not be read while the other game has it (" + error.what() +
                  "); this session starts from nothing");
    }
}

void ProgressStore::keepToMemory() {
    StoreFile file(log_);
    StoreFile::Opened opened = file.inMemory();
    memoryOnly_ = true;
    identity_ = {};
    db_ = std::move(opened.db);
    // If even this database is missing, no statement is prepared and commit() stops early with the
    // queue intact.
    if (db_.isOpen()) prepareOrDrop();
}

void ProgressStore::openFile() {
    StoreFile file(log_);
    StoreFile::Opened opened = file.open(path_, [this](Database& db) { load(db); });
    memoryOnly_ = opened.memoryOnly;
    db_ = std::move(opened.db);
    if (!db_.isOpen()) return; // not even memory: values stay in the map and stay dirty
    identity_ = memoryOnly_ || path_ == ":memory:" ? StoreFile::Identity{} : StoreFile::identify(db_, path_);
    // The hold was taken on the path before the open, and the open may have ended at a different
    // file. Device and inode decide whether the held file is the open one. On false,
    // holdOpenedFile() has already arranged the connection and its statements, so nothing is left
    // to do here.
    if (identity_.known && !lock_.holds(identity_.device, identity_.inode) && !holdOpenedFile()) return;
    prepareOrDrop();
}

bool ProgressStore::holdOpenedFile() {
    // The held file was moved aside for a fresh one, or another file took the name meanwhile: the hold goes to
    // the file now open. SQLite closes it first (closing a descriptor of a file drops every POSIX lock on it).
    lock_.release();
    std::string holder, problem;
    // Getting the lock by name is not enough: the name may have moved to yet another file since
    // the open, so the inode is compared again.
    if (lock_.acquire(path_, holder, problem) == StoreLock::Outcome::Held &&
        lock_.holds(identity_.device, identity_.inode))
        return true;
    db_.close();
    lock_.release();
    // The values may have come from the file now given up. Marked changed, they are written to
    // whichever store comes next and its rows do not override them.
    for (auto& node : values_) markDirty(node);
    if (!holdFile()) return false; // in use now, or not to be held: memory, with its line
    openFile();
    // False even after a successful reopen: the nested openFile() has prepared the statements, and
    // the outer one must not do it again.
    return false;
}

void ProgressStore::closeConnection(const std::string& next) {
    // Statements go first, since a living one would keep SQLite from really closing the
    // connection.
    dropStatements();
    // When the next file is a different one, the lock's descriptor is handed to the connection and
    // closed after SQLite's own. Closing it earlier would drop SQLite's POSIX locks while the file
    // is still in use.
    if (!lock_.holdsFileAt(next)) db_.closeWithConnection(lock_.takeDescriptor());
    db_.close();
}

void ProgressStore::prepareOrDrop() {
    try {
        prepareStatements(db_);
    } catch (const DatabaseError& error) {
        log_.warn("store: cannot prepare the statements of " + path_ + ": " + describeStoreError(error));
        // Drops the whole set, so a failure halfway leaves no mix of usable and empty statements;
        // commit() tests just upsert_ and relies on this.
        dropStatements();
    }
}

bool ProgressStore::reopenIfReplaced() {
    const std::string change = StoreFile::changedSince(identity_, db_, path_);
    if (change.empty()) return false;
    log_.warn("store: " + path_ + " " + change + " while the game ran; this session's " +
              std::to_string(values_.size()) + " values go to a fresh store there");
    closeConnection(path_);
    // With 200 values of which 3 were already queued, 197 are added: markDirty() skips the 3.
    for (auto& node : values_) markDirty(node); // the file's own rows must not win over what is in memory
    if (holdFile()) openFile();
    return true;
}

bool ProgressStore::takeHoldWhenFree(bool now) {
    const auto clock = std::chrono::steady_clock::now();
    if (!now && clock < nextHoldTry_) return false;
    // The next try is set before the attempt, so failed tries are spaced by kHoldRetry as well.
    // Passing now = true skips the wait but still moves the time.
    nextHoldTry_ = clock + kHoldRetry;
    if (!lock_.retry()) return false;
    inUse_ = false;
    log_.write("store: " + path_ + " is free now that the other game has closed; " + keys(dirty_.size()) +
               " of this session go to it");
    dropStatements();
    // Closing the in-memory database loses nothing: the values live in the map, and commits were
    // held back while the file was in use, so each changed key is still queued.
    db_.close();
    openFile(); // loads what the other game wrote; the keys this session changed keep this session's values
    ++takeovers_;
    return true;
}

void ProgressStore::prepareStatements(Database& db) {
    // IMMEDIATE takes the write lock at the start, so another writer makes BEGIN fail instead of
    // an upsert halfway through.
    begin_ = db.prepare("BEGIN IMMEDIATE");
    upsert_ = db.prepare(kUpsert);
    commit_ = db.prepare("COMMIT");
    rollback_ = db.prepare("ROLLBACK");
}

void ProgressStore::dropStatements() {
    begin_ = Statement();
    upsert_ = Statement();
    commit_ = Statement();
    rollback_ = Statement();
}

void ProgressStore::load(Database& db) {
    Statement select = db.prepare(kSelectAll);
    std::size_t malformed = 0;
    // Counts calls of step(), including the last one that finds no row: 3 rows make 4.
    ++steps_;
    while (select.step()) {
        ++steps_;
        std::string_view key = select.columnTextView(0);
        Entry loaded;
        const std::int64_t kind = select.columnInt(1);
        // The stored kind is not enough; the value must be an integer that fits 32 bits.
        // 3000000000 exceeds 2147483647, so that row counts as malformed instead of being cut to a
        // wrong number.
        if (kind == static_cast<std::int64_t>(Kind::Int) && select.columnType(2) == ColumnType::Integer &&
            select.columnInt(2) >= std::numeric_limits<std::int32_t>::min() &&
            select.columnInt(2) <= std::numeric_limits<std::int32_t>::max()) {
            loaded.kind = Kind::Int;
            loaded.ivalue = static_cast<std::int32_t>(select.columnInt(2));
        } else if (kind == static_cast<std::int64_t>(Kind::Text) && select.columnType(3) != ColumnType::Blob) {
            loaded.kind = Kind::Text;
            loaded.tvalue = select.columnText(3);
        } else {
            ++malformed;
            continue;
        }
        auto it = values_.find(key);
        ++revision_;
        if (it == values_.end()) values_.emplace(std::string(key), std::move(loaded));
        else if (!it->second.dirty) // written before open(): the newer value wins
            it->second = std::move(loaded);
    }
    select.reset();
    if (malformed)
        log_.warn("store: " + db.path() + ": ignored " + std::to_string(malformed) +
                  " malformed rows (they are replaced when their keys are written)");
}

void ProgressStore::close(const std::string& next) {
    flush();
    // Runs after flush(), which needs the connection, and before the map is emptied. Values that
    // flush() could not write are discarded here.
    closeConnection(next);
    identity_ = {};
    values_.clear();
    ++revision_;
    dirty_.clear();
}

void ProgressStore::run(Statement& statement) {
    // The reset at the start matters after a failure: step() throws past the one at the end.
    // Bindings survive a reset, so callers bind before calling this.
    statement.reset();
    ++steps_;
    while (statement.step()) ++steps_;
    statement.reset();
}

ProgressStore::Map::value_type& ProgressStore::entry(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) it = values_.emplace(std::string(key), Entry{}).first;
    return *it;
}

void ProgressStore::markDirty(Map::value_type& node) {
    // The flag keeps an entry in the queue once. A key set five times between commits is written
    // once, with its last value.
    if (node.second.dirty) return;
    node.second.dirty = true;
    dirty_.push_back(&node);
}

std::int32_t ProgressStore::getInt(std::string_view key, std::int32_t fallback) const {
    auto it = values_.find(key);
    // An entry of the other kind counts as absent; text is never parsed as a number.
    if (it == values_.end() || it->second.kind != Kind::Int) return fallback;
    return it->second.ivalue;
}

std::string ProgressStore::getString(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end() || it->second.kind != Kind::Text) return {};
    return it->second.tvalue;
}

bool ProgressStore::has(std::string_view key) const { return values_.find(key) != values_.end(); }

void ProgressStore::setInt(std::string_view key, std::int32_t value) {
    auto it = values_.find(key);
    // Setting the same value again touches neither the revision nor the queue, so it costs no disk
    // write. A new key is stored even when its value is 0, because this test needs an existing
    // entry.
    if (it != values_.end() && it->second.kind == Kind::Int && it->second.ivalue == value) return;
    Map::value_type& node = it != values_.end() ? *it : entry(key);
    ++revision_;
    node.second.kind = Kind::Int;
    node.second.ivalue = value;
    node.second.tvalue.clear();
    markDirty(node);
}

void ProgressStore::setString(std::string_view key, std::string_view value) {
    auto it = values_.find(key);
    if (it != values_.end() && it->second.kind == Kind::Text && it->second.tvalue == value) return;
    Map::value_type& node = it != values_.end() ? *it : entry(key);
    ++revision_;
    node.second.kind = Kind::Text;
    node.second.ivalue = 0;
    node.second.tvalue.assign(value);
    markDirty(node);
}

bool ProgressStore::flush() {
    if (inUse_) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHoldExitWaitMs);
        // Tries at least once, then about every 20 ms until the hold is won, nothing is queued or
        // the time is up.
        while (!takeHoldWhenFree(true) && !dirty_.empty() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Asked again because the takeover above clears inUse_, and opening the file can set it
        // anew.
        if (inUse_ && !dirty_.empty()) {
            log_.warn("store: " + keys(dirty_.size()) + " could not be written to " + path_ +
                      " at exit: another running game still has it; this session's progress is lost");
            return false;
        }
    }
    if (dirty_.empty() && !partsPending()) return true;
    db_.setBusyTimeout(kExitWaitMs);
    commit();
    // Back to no waiting: a commit during play fails at once on a lock and is tried again later,
    // rather than stalling the game.
    db_.setBusyTimeout(0);
    // commit() reports a database error through the log and not to its caller; an emptied queue is
    // the sign of success.
    if (dirty_.empty()) return true;
    log_.warn("store: " + keys(dirty_.size()) + " could not be written to " + path_ +
              " at exit; this session's last progress is lost");
    return false;
}

bool ProgressStore::partsPending() const {
    for (const CommitPart& part : parts_)
        if (part.pending()) return true;
    return false;
}

void ProgressStore::commitPhase() {
    // With an interval of 5, a call 3 seconds after the last commit returns here. With nothing
    // pending the limit is skipped, so commit() still gets its chance to take over a freed file.
    if (commitInterval_ > 0 && (!dirty_.empty() || partsPending())) {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastCommit_ < std::chrono::duration<double>(commitInterval_)) return;
        // Set before the attempt, so a failed commit also waits a full interval before the retry.
        lastCommit_ = now;
    }
    commit();
}

void ProgressStore::commit() {
    // While another game has the file, what changes stays changed for the file this session gets later.
    if (inUse_ && !takeHoldWhenFree(false)) return;
    if (dirty_.empty() && !partsPending()) return;
    // Must come before the test of upsert_ and before the queue is walked: it may prepare new
    // statements and queue every value again.
    reopenIfReplaced();
    if (!upsert_.valid()) return;
    try {
        run(begin_);
        for (Map::value_type* node : dirty_) {
            const Entry& e = node->second;
            // SQLite refuses to bind to a statement that has been stepped and not reset.
            upsert_.reset();
            upsert_.bindText(1, node->first).bindInt(2, static_cast<std::int64_t>(e.kind));
            // The unused column is bound to NULL explicitly, because bindings outlive a reset and
            // the previous entry's value would otherwise be written here.
            if (e.kind == Kind::Int) upsert_.bindInt(3, e.ivalue).bindNull(4);
            else upsert_.bindNull(3).bindText(4, e.tvalue);
            run(upsert_);
        }
        // The parts write between BEGIN and COMMIT, so a database error in one of them takes the
        // progress values back as well.
        for (CommitPart& part : parts_)
            if (part.pending()) part.write();
        run(commit_);
    } catch (const DatabaseError& error) {
        if (db_.inTransaction()) {
            try {
                run(rollback_);
            } catch (const DatabaseError&) {}
        }
        // Logs only the first failure of a run; the flag is cleared by the next commit that works.
        if (!failing_) {
            failing_ = true;
            log_.warn("store: cannot commit " + keys(dirty_.size()) + " to " + path_ + ": " +
                      describeStoreError(error) + "; they stay in memory and the commit is retried");
        }
        return;
    }
    const std::size_t written = dirty_.size();
    // The flags fall only after COMMIT has succeeded; after an error the queue stays whole for the
    // next try.
    for (Map::value_type* node : dirty_) node->second.dirty = false;
    dirty_.clear();
    if (failing_) {
        failing_ = false;
        log_.write("store: commits to " + path_ + " work again; " + keys(written) + " written");
    }
}

} // namespace tw
