#include "platform/store/StoreFile.h"

#include "platform/core/Log.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace tw {

namespace fs = std::filesystem;

std::string describeStoreError(const DatabaseError& error) {
    // SQLite calls it a plain I/O error; it means the disk had no room for the -shm index.
    const char* detail = error.code() == SQLITE_IOERR_SHMSIZE ? ": no room for the -shm index" : "";
    return std::string(error.what()) + " (" + error.codeName() + detail + ")";
}

namespace {

static_assert(kStoreApplicationId == 1415007321, "the SQL texts below spell the marker out");

// Every SQL text the store runs. Fixed literals; values are bound parameters.
constexpr const char* kCreateLayout = "PRAGMA application_id = 1415007321;"
                                      "PRAGMA user_version = 1;"
                                      "CREATE TABLE progress("
                                      " key TEXT PRIMARY KEY NOT NULL,"
                                      " kind INTEGER NOT NULL CHECK (kind IN (0, 1)),"
                                      " ivalue INTEGER,"
                                      " tvalue TEXT"
                                      ") WITHOUT ROWID;";
constexpr std::string_view kColumns = "SELECT name, pk FROM pragma_table_info('progress') ORDER BY cid";
constexpr std::string_view kTables = "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name LIMIT 8";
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

// Only these say the file itself is damaged; every other error (cannot open, I/O, busy, full, read-only, out of
// memory) is about the moment or the place, and the file is kept for the next launch.
bool damaged(const DatabaseError& error) {
    return error.primaryCode() == SQLITE_CORRUPT || error.primaryCode() == SQLITE_NOTADB;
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
        for (const char* suffix : kCompanions) taken = taken || present(candidate + suffix);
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

// A non-empty regular file must start with SQLite's header before SQLite is let near it: Bad when it does not,
// Unavailable when it cannot be read now.
enum class Sniffed { Fine, NotADatabase, Unreadable };
Sniffed sniff(const std::string& path, std::string& problem) {
    std::error_code ec;
    auto status = fs::status(path, ec);
    if (ec || !fs::exists(status)) return Sniffed::Fine; // SQLite creates it (or reports why it cannot)
    if (!fs::is_regular_file(status)) { // refused before, by unusableKind(); here only if it changed since
        problem = "is not a regular file";
        return Sniffed::Unreadable;
    }
    auto size = fs::file_size(path, ec);
    if (ec || size == 0) return Sniffed::Fine; // an empty file is an empty database
    static constexpr char kHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                         'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    char header[16] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        problem = std::string("cannot be opened for reading: ") + std::strerror(errno);
        return Sniffed::Unreadable;
    }
    const ssize_t n = ::pread(fd, header, sizeof header, 0);
    const int readError = errno;
    ::close(fd);
    if (n < 0) {
        problem = std::string("cannot be read: ") + std::strerror(readError);
        return Sniffed::Unreadable;
    }
    if (n != static_cast<ssize_t>(sizeof header) || std::memcmp(header, kHeader, 16) != 0) {
        problem = "is not an SQLite database (its first bytes are not an SQLite header)";
        return Sniffed::NotADatabase;
    }
    return Sniffed::Fine;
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
    if (appId != kStoreApplicationId) {
        std::string tables;
        Statement list = db.prepare(kTables);
        while (list.step()) tables += (tables.empty() ? "" : ", ") + list.columnText(0);
        return "is an SQLite database of another program (application_id " + std::to_string(appId) +
               ", no Tumbleway marker; tables: " + (tables.empty() ? "none" : tables) + ")";
    }
    if (version != kStoreLayoutVersion) {
        return "has the unknown store layout version " + std::to_string(version) + " (this build knows " +
               std::to_string(kStoreLayoutVersion) + ")";
    }
    std::string columns;
    bool matches = true;
    std::size_t count = 0;
    Statement info = db.prepare(kColumns);
    while (info.step()) {
        std::string name = info.columnText(0);
        if (count >= kColumnNames.size() || name != kColumnNames[count] || (info.columnInt(1) == 1) != (count == 0))
            matches = false;
        columns += (count ? ", " : "") + name;
        ++count;
    }
    if (count == 0) return "lacks the table progress";
    if (!matches || count != kColumnNames.size())
        return "has a table progress with the columns (" + columns + ") instead of (key, kind, ivalue, tvalue)";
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

std::string StoreFile::unusableKind(const std::string& path) {
    std::error_code ec;
    const fs::file_type type = fs::status(path, ec).type(); // a link counts as what it points at
    switch (type) {
    case fs::file_type::directory: return "a folder";
    case fs::file_type::character: return "a character device";
    case fs::file_type::block: return "a block device";
    case fs::file_type::fifo: return "a named pipe (FIFO)";
    case fs::file_type::socket: return "a socket";
    case fs::file_type::regular:
    case fs::file_type::not_found:
    case fs::file_type::none: return {};
    default: return ec ? std::string() : "not a regular file";
    }
}

// The header is read through the connection's own descriptor: opening and closing another one on the file would
// drop the locks SQLite holds on it (POSIX locks belong to the process and the file, not to a descriptor).
StoreFile::Identity StoreFile::identify(Database& db, const std::string& path) {
    Identity id;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return id;
    id.known = true;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    unsigned char head[72] = {};
    const bool read = db.readFileHeader(head, sizeof head);
    static constexpr char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                        'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    id.header = read && std::memcmp(head, kMagic, 16) == 0;
    const auto marker = static_cast<std::uint32_t>(kStoreApplicationId);
    id.marker = id.header && head[68] == (marker >> 24) && head[69] == ((marker >> 16) & 0xff) &&
                head[70] == ((marker >> 8) & 0xff) && head[71] == (marker & 0xff);
    return id;
}

std::string StoreFile::changedSince(const Identity& before, Database& db, const std::string& path) {
    if (!before.known) return {};
    const Identity now = identify(db, path);
    if (!now.known) return "was removed";
    if (now.device != before.device || now.inode != before.inode) return "was replaced by another file";
    if ((before.header && !now.header) || (before.marker && !now.marker)) return "was overwritten";
    return {};
}

StoreFile::Opened StoreFile::open(const std::string& path, const Loader& load) {
    if (path == ":memory:") {
        Opened asked = inMemory();
        asked.memoryOnly = false; // asked for, not a fault
        return asked;
    }
    // Only regular files are ever moved aside or replaced: anything else at the path (or at a companion's) is
    // left exactly as it is.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const std::string at = path + suffix;
        if (const std::string kind = unusableKind(at); !kind.empty()) {
            log_.warn("store: " + at + " is " + kind + ", not a progress file; it is left as it is and " +
                      "progress is kept in memory for this session");
            return inMemory();
        }
    }

    Opened opened;
    const bool existed = present(path);
    std::string problem;
    Result result = tryOpen(path, load, opened.db, problem);
    if (result == Result::Opened) return opened;

    if (result == Result::Unavailable) {
        log_.warn("store: " + path + " cannot be used now: " + problem +
                  "; it is kept as it is for the next launch and progress is kept in memory for this session");
        return inMemory();
    }
    if (!existed || !present(path)) {
        log_.warn("store: the progress file " + path + " " + problem + "; progress is kept in memory for this session");
        return inMemory();
    }

    std::string aside;
    std::string moveError;
    if (!moveAside(path, aside, moveError)) {
        log_.warn("store: " + path + " " + problem + ", and it cannot be moved aside (" + moveError +
                  "); progress is kept in memory for this session");
        return inMemory();
    }
    log_.warn("store: " + path + " " + problem + "; moved it aside to " + aside + " and started a fresh store");

    std::string freshProblem;
    if (tryOpen(path, load, opened.db, freshProblem) == Result::Opened) return opened;
    log_.warn("store: a fresh progress file " + path + " " + freshProblem +
              "; progress is kept in memory for this session");
    return inMemory();
}

StoreFile::Result StoreFile::tryOpen(const std::string& path, const Loader& load, Database& out, std::string& problem) {
    problem.clear();
    switch (sniff(path, problem)) {
    case Sniffed::NotADatabase: return Result::Bad;
    case Sniffed::Unreadable: return Result::Unavailable;
    case Sniffed::Fine: break;
    }
    int code = 0;
    const Result result = tryOpenAs(path, Database::Mode::ReadWriteCreate, load, out, problem, code);
    if (result == Result::Opened || (code & 0xff) != SQLITE_CANTOPEN || !present(path) || !folderReadOnly(path))
        return result;
    // SQLite cannot make the -shm index of a WAL file in a folder it may not write: the place is read-only, not
    // the file bad. Read it as read-only media; its commits then fail like any read-only file's.
    if (pendingWal(path)) return Result::Unavailable; // reading it without its WAL would give older values
    std::string readOnlyProblem;
    const Result readOnly = tryOpenAs(path, Database::Mode::ReadOnlyMedia, load, out, readOnlyProblem, code);
    if (readOnly != Result::Unavailable) problem = readOnlyProblem;
    return readOnly;
}

StoreFile::Result StoreFile::tryOpenAs(const std::string& path, Database::Mode mode, const Loader& load, Database& out,
                                       std::string& problem, int& code) {
    problem.clear();
    code = 0;
    Database db;
    try {
        db.open(path, mode);
    } catch (const DatabaseError& error) {
        code = error.code();
        problem = "cannot be opened: " + describeStoreError(error);
        return damaged(error) ? Result::Bad : Result::Unavailable;
    }
    try {
        db.setBusyTimeout(kOpenBusyTimeoutMs);
        bool fresh = false;
        problem = inspect(db, fresh);
        if (!problem.empty()) return Result::Bad;
        // A file opened read-only keeps its journal mode; its commits fail and are retried like any other.
        try {
            db.exec("PRAGMA journal_mode = WAL");
        } catch (const DatabaseError&) {}
        db.exec("PRAGMA synchronous = NORMAL"); // a setting of the connection: WAL commits do not fsync
        if (fresh) {
            // Two launches may find the same empty file: the check and the layout are one transaction, and the
            // one that comes second finds the layout the first made.
            try {
                db.exec("BEGIN IMMEDIATE");
                problem = inspect(db, fresh);
                if (problem.empty() && fresh) db.exec(kCreateLayout);
                db.exec("COMMIT");
            } catch (const DatabaseError&) {
                if (db.inTransaction()) db.exec("ROLLBACK");
                throw;
            }
            if (!problem.empty()) return Result::Bad;
        }
        load(db);
        db.setBusyTimeout(0);
    } catch (const DatabaseError& error) {
        code = error.code();
        problem = "cannot be read as a database: " + describeStoreError(error);
        return damaged(error) ? Result::Bad : Result::Unavailable;
    }
    out = std::move(db);
    return Result::Opened;
}

StoreFile::Opened StoreFile::inMemory() {
    Opened opened;
    opened.memoryOnly = true;
    try {
        opened.db = Database::memory();
        opened.db.exec(std::string("BEGIN;") + kCreateLayout + "COMMIT;");
    } catch (const DatabaseError& error) {
        log_.warn("store: cannot create an in-memory database: " + describeStoreError(error));
        opened.db.close();
    }
    return opened;
}

} // namespace tw
