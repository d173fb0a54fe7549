#include "platform/store/ProgressStore.h"

#include "platform/core/Log.h"

#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

namespace tw {

namespace fs = std::filesystem;

namespace {

static_assert(ProgressStore::kApplicationId == 1415007321, "the SQL texts below spell the marker out");

// Every SQL text the store runs. Fixed literals; values are bound parameters.
constexpr const char* kCreateLayout = "BEGIN IMMEDIATE;"
                                      "PRAGMA application_id = 1415007321;"
                                      "PRAGMA user_version = 1;"
                                      "CREATE TABLE progress("
                                      " key TEXT PRIMARY KEY NOT NULL,"
                                      " kind INTEGER NOT NULL CHECK (kind IN (0, 1)),"
                                      " ivalue INTEGER,"
                                      " tvalue TEXT"
                                      ") WITHOUT ROWID;"
                                      "COMMIT;";
constexpr std::string_view kUpsert =
    "INSERT INTO progress(key, kind, ivalue, tvalue) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, "
    "ivalue = excluded.ivalue, tvalue = excluded.tvalue";
constexpr std::string_view kSelectAll = "SELECT key, kind, ivalue, tvalue FROM progress";
constexpr std::string_view kColumns = "SELECT name, pk FROM pragma_table_info('progress') ORDER BY cid";
constexpr std::string_view kTables =
    "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name LIMIT 8";
constexpr std::array<std::string_view, 4> kColumnNames = {"key", "kind", "ivalue", "tvalue"};

// How long open() waits for another connection's lock; commits never wait (they retry next frame).
constexpr int kOpenBusyTimeoutMs = 250;

// The companion files SQLite keeps beside a database.
constexpr std::array<const char*, 3> kCompanions = {"-wal", "-shm", "-journal"};

bool present(const std::string& path) {
    std::error_code ec;
    auto type = fs::symlink_status(path, ec).type();
    return !ec && type != fs::file_type::not_found && type != fs::file_type::none;
}

std::string keys(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " changed key" : " changed keys");
}

std::string describe(const DatabaseError& error) {
    // SQLite calls it a plain I/O error; it means the disk had no room for the -shm index.
    const char* detail = error.code() == SQLITE_IOERR_SHMSIZE ? ": no room for the -shm index" : "";
    return std::string(error.what()) + " (" + error.codeName() + detail + ")";
}

// Errors that say nothing about the file itself: another process holds a lock, memory or disk space ran out
// (on a full disk SQLite cannot even make the -shm index a WAL file is read through).
bool transient(const DatabaseError& error) {
    if (error.code() == SQLITE_IOERR_SHMSIZE) return true;
    switch (error.primaryCode()) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_INTERRUPT:
    case SQLITE_FULL:
        return true;
    default:
        return false;
    }
}

// The folder holding `path` may not be written (a read-only file system, a folder without write permission).
bool folderReadOnly(const std::string& path) {
    fs::path folder = fs::path(path).parent_path();
    if (folder.empty()) folder = ".";
    return ::access(folder.c_str(), W_OK) != 0;
}

// A WAL beside the file that holds commits not yet copied into it.
bool pendingWal(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(path + "-wal", ec);
    return !ec && size > 0;
}

// Moves `path` and its companions to PATH.corrupt-UNIXTIME (".1", ".2" … when taken). Never overwrites.
bool moveAside(const std::string& path, std::string& aside, std::string& error) {
    const std::string base = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    for (int n = 0; n < 10000; ++n) {
        std::string candidate = n == 0 ? base : base + "." + std::to_string(n);
        bool taken = present(candidate);
        for (const char* suffix : kCompanions)
            taken = taken || present(candidate + suffix);
        if (taken) continue;
        std::error_code ec;
        fs::rename(path, candidate, ec);
        if (ec) {
            error = ec.message();
            return false;
        }
        aside = candidate;
        for (const char* suffix : kCompanions) {
            if (!present(path + suffix)) continue;
            fs::rename(path + suffix, candidate + suffix, ec);
            // A stale WAL left beside the fresh file would be replayed into it: then the path is unusable.
            if (ec) {
                error = "cannot move " + path + suffix + ": " + ec.message();
                return false;
            }
        }
        return true;
    }
    error = "every name " + base + ".N is taken";
    return false;
}

// A non-empty regular file must start with SQLite's header before SQLite is let near it.
bool sniff(const std::string& path, std::string& problem) {
    std::error_code ec;
    auto status = fs::status(path, ec);
    if (ec || !fs::exists(status)) return true; // SQLite creates it (or reports why it cannot)
    if (fs::is_directory(status)) {
        problem = "is a directory";
        return false;
    }
    if (!fs::is_regular_file(status)) {
        problem = "is not a regular file";
        return false;
    }
    auto size = fs::file_size(path, ec);
    if (ec || size == 0) return true; // an empty file is an empty database
    static constexpr char kHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                         'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    char header[16] = {};
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problem = "cannot be opened for reading";
        return false;
    }
    in.read(header, sizeof header);
    if (in.gcount() != static_cast<std::streamsize>(sizeof header) || std::memcmp(header, kHeader, 16) != 0) {
        problem = "is not an SQLite database (its first bytes are not an SQLite header)";
        return false;
    }
    return true;
}

// Why an opened database is not our store; empty when it is. `fresh` is set for an empty database.
std::string inspect(Database& db, bool& fresh) {
    fresh = false;
    const std::int64_t appId = db.queryInt("PRAGMA application_id");
    const std::int64_t version = db.queryInt("PRAGMA user_version");
    const std::int64_t objects = db.queryInt("SELECT count(*) FROM sqlite_master");
    if (appId == 0 && version == 0 && objects == 0) {
        fresh = true;
        return {};
    }
    if (appId != ProgressStore::kApplicationId) {
        std::string tables;
        Statement list = db.prepare(kTables);
        while (list.step())
            tables += (tables.empty() ? "" : ", ") + list.columnText(0);
        return "is an SQLite database of another program (application_id " + std::to_string(appId) +
               ", no Tumbleway marker; tables: " + (tables.empty() ? "none" : tables) + ")";
    }
    if (version != ProgressStore::kLayoutVersion) {
        return "has the unknown store layout version " + std::to_string(version) + " (this build knows " +
               std::to_string(ProgressStore::kLayoutVersion) + ")";
    }
    std::string columns;
    bool matches = true;
    std::size_t count = 0;
    Statement info = db.prepare(kColumns);
    while (info.step()) {
        std::string name = info.columnText(0);
        if (count >= kColumnNames.size() || name != kColumnNames[count] ||
            (info.columnInt(1) == 1) != (count == 0))
            matches = false;
        columns += (count ? ", " : "") + name;
        ++count;
    }
    if (count == 0) return "lacks the table progress";
    if (!matches || count != kColumnNames.size())
        return "has a table progress with the columns (" + columns +
               ") instead of (key, kind, ivalue, tvalue)";
    Statement check = db.prepare("PRAGMA quick_check");
    std::string verdict = check.step() ? check.columnText(0) : "no answer";
    if (verdict != "ok") {
        for (char& c : verdict) // one log line
            if (c == '\n' || c == '\r') c = ' ';
        return "is damaged (" + verdict + ")";
    }
    return {};
}

} // namespace

ProgressStore::ProgressStore(Log& log) : log_(log) {}

ProgressStore::~ProgressStore() {
    try {
        flush();
    } catch (...) { // a destructor at exit must not end the program
    }
}

std::string ProgressStore::defaultPath() {
    fs::path base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute())
        base = xdg;
    else if (home && *home)
        base = fs::path(home) / ".local" / "share";
    else
        base = ".";
    fs::path dir = base / "tumbleway";
    std::error_code ec;
    fs::create_directories(dir, ec); // a failure shows up (and is logged) when open() cannot create the file
    return (dir / "progress.db").string();
}

void ProgressStore::open(const std::string& path) {
    if (opened_) close();
    opened_ = true;
    path_ = path;
    memoryOnly_ = false;
    failing_ = false;

    if (path == ":memory:") {
        startInMemory();
        memoryOnly_ = false; // asked for, not a fault
        return;
    }

    const bool existed = present(path);
    std::string problem;
    OpenResult result = tryOpen(path, problem);
    if (result == OpenResult::Opened) return;

    if (result == OpenResult::Unavailable) {
        log_.write("store: " + path + " cannot be used now: " + problem +
                   "; progress is kept in memory for this session");
        startInMemory();
        return;
    }
    if (!existed || !present(path)) {
        log_.write("store: the progress file " + path + " " + problem +
                   "; progress is kept in memory for this session");
        startInMemory();
        return;
    }

    std::string aside;
    std::string moveError;
    if (!moveAside(path, aside, moveError)) {
        log_.write("store: " + path + " " + problem + ", and it cannot be moved aside (" + moveError +
                   "); progress is kept in memory for this session");
        startInMemory();
        return;
    }
    log_.write("store: " + path + " " + problem + "; moved it aside to " + aside +
               " and started a fresh store");

    std::string freshProblem;
    if (tryOpen(path, freshProblem) == OpenResult::Opened) return;
    log_.write("store: a fresh progress file " + path + " " + freshProblem +
               "; progress is kept in memory for this session");
    startInMemory();
}

ProgressStore::OpenResult ProgressStore::tryOpen(const std::string& path, std::string& problem) {
    problem.clear();
    if (!sniff(path, problem)) return OpenResult::Bad;
    int code = 0;
    const OpenResult result = tryOpenAs(path, Database::Mode::ReadWriteCreate, problem, code);
    if (result != OpenResult::Bad || (code & 0xff) != SQLITE_CANTOPEN || !present(path) || !folderReadOnly(path))
        return result;
    // SQLite cannot make the -shm index of a WAL file in a folder it may not write: the place is read-only, not
    // the file bad. Read it as read-only media; its commits then fail like any read-only file's.
    if (pendingWal(path)) return OpenResult::Unavailable; // reading it without its WAL would give older values
    return tryOpenAs(path, Database::Mode::ReadOnlyMedia, problem, code);
}

ProgressStore::OpenResult ProgressStore::tryOpenAs(const std::string& path, Database::Mode mode, std::string& problem,
                                                   int& code) {
    problem.clear();
    code = 0;
    Database db;
    try {
        db.open(path, mode);
    } catch (const DatabaseError& error) {
        code = error.code();
        problem = "cannot be opened: " + describe(error);
        return transient(error) ? OpenResult::Unavailable : OpenResult::Bad;
    }
    try {
        db.setBusyTimeout(kOpenBusyTimeoutMs);
        bool fresh = false;
        problem = inspect(db, fresh);
        if (!problem.empty()) return OpenResult::Bad;
        // A file opened read-only keeps its journal mode; its commits fail and are retried like any other.
        try {
            db.exec("PRAGMA journal_mode = WAL");
        } catch (const DatabaseError&) {
        }
        db.exec("PRAGMA synchronous = NORMAL"); // a setting of the connection: WAL commits do not fsync
        if (fresh) {
            try {
                db.exec(kCreateLayout);
            } catch (const DatabaseError&) {
                if (db.inTransaction()) db.exec("ROLLBACK");
                throw;
            }
        }
        prepareStatements(db);
        load(db);
        db.setBusyTimeout(0);
    } catch (const DatabaseError& error) {
        dropStatements();
        code = error.code();
        problem = "cannot be read as a database: " + describe(error);
        return transient(error) ? OpenResult::Unavailable : OpenResult::Bad;
    }
    db_ = std::move(db);
    return OpenResult::Opened;
}

void ProgressStore::startInMemory() {
    memoryOnly_ = true;
    try {
        Database db = Database::memory();
        db.exec(kCreateLayout);
        prepareStatements(db);
        db_ = std::move(db);
    } catch (const DatabaseError& error) {
        // Not even memory: values stay in the map and stay dirty.
        log_.write("store: cannot create an in-memory database: " + describe(error));
        dropStatements();
        db_.close();
    }
}

void ProgressStore::prepareStatements(Database& db) {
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
    ++steps_;
    while (select.step()) {
        ++steps_;
        std::string_view key = select.columnTextView(0);
        Entry loaded;
        const std::int64_t kind = select.columnInt(1);
        if (kind == static_cast<std::int64_t>(Kind::Int) && select.columnType(2) == ColumnType::Integer &&
            select.columnInt(2) >= std::numeric_limits<std::int32_t>::min() &&
            select.columnInt(2) <= std::numeric_limits<std::int32_t>::max()) {
            loaded.kind = Kind::Int;
            loaded.ivalue = static_cast<std::int32_t>(select.columnInt(2));
        } else if (kind == static_cast<std::int64_t>(Kind::Text) &&
                   select.columnType(3) != ColumnType::Blob) {
            loaded.kind = Kind::Text;
            loaded.tvalue = select.columnText(3);
        } else {
            ++malformed;
            continue;
        }
        auto it = values_.find(key);
        if (it == values_.end())
            values_.emplace(std::string(key), std::move(loaded));
        else if (!it->second.dirty) // written before open(): the newer value wins
            it->second = std::move(loaded);
    }
    select.reset();
    if (malformed)
        log_.write("store: " + db.path() + ": ignored " + std::to_string(malformed) +
                   " malformed rows (they are replaced when their keys are written)");
}

void ProgressStore::close() {
    flush();
    dropStatements();
    db_.close();
    values_.clear();
    dirty_.clear();
}

void ProgressStore::run(Statement& statement) {
    statement.reset();
    ++steps_;
    while (statement.step())
        ++steps_;
    statement.reset();
}

ProgressStore::Map::value_type& ProgressStore::entry(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) it = values_.emplace(std::string(key), Entry{}).first;
    return *it;
}

void ProgressStore::markDirty(Map::value_type& node) {
    if (node.second.dirty) return;
    node.second.dirty = true;
    dirty_.push_back(&node);
}

std::int32_t ProgressStore::getInt(std::string_view key, std::int32_t fallback) const {
    auto it = values_.find(key);
    if (it == values_.end() || it->second.kind != Kind::Int) return fallback;
    return it->second.ivalue;
}

std::string ProgressStore::getString(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end() || it->second.kind != Kind::Text) return {};
    return it->second.tvalue;
}

bool ProgressStore::has(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void ProgressStore::setInt(std::string_view key, std::int32_t value) {
    auto it = values_.find(key);
    if (it != values_.end() && it->second.kind == Kind::Int && it->second.ivalue == value) return;
    Map::value_type& node = it != values_.end() ? *it : entry(key);
    node.second.kind = Kind::Int;
    node.second.ivalue = value;
    node.second.tvalue.clear();
    markDirty(node);
}

void ProgressStore::setString(std::string_view key, std::string_view value) {
    auto it = values_.find(key);
    if (it != values_.end() && it->second.kind == Kind::Text && it->second.tvalue == value) return;
    Map::value_type& node = it != values_.end() ? *it : entry(key);
    node.second.kind = Kind::Text;
    node.second.ivalue = 0;
    node.second.tvalue.assign(value);
    markDirty(node);
}

void ProgressStore::commit() {
    if (dirty_.empty() || !upsert_.valid()) return;
    try {
        run(begin_);
        for (Map::value_type* node : dirty_) {
            const Entry& e = node->second;
            upsert_.reset();
            upsert_.bindText(1, node->first).bindInt(2, static_cast<std::int64_t>(e.kind));
            if (e.kind == Kind::Int)
                upsert_.bindInt(3, e.ivalue).bindNull(4);
            else
                upsert_.bindNull(3).bindText(4, e.tvalue);
            run(upsert_);
        }
        run(commit_);
    } catch (const DatabaseError& error) {
        if (db_.inTransaction()) {
            try {
                run(rollback_);
            } catch (const DatabaseError&) {
            }
        }
        if (!failing_) {
            failing_ = true;
            log_.write("store: cannot commit " + keys(dirty_.size()) + " to " + path_ + ": " +
                       describe(error) + "; they stay in memory and the commit is retried");
        }
        return;
    }
    const std::size_t written = dirty_.size();
    for (Map::value_type* node : dirty_)
        node->second.dirty = false;
    dirty_.clear();
    if (failing_) {
        failing_ = false;
        log_.write("store: commits to " + path_ + " work again; " + keys(written) + " written");
    }
}

} // namespace tw
