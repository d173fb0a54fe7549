#pragma once
// A small RAII wrapper over an SQLite connection and its prepared statements.
//
// Platform code only (the progress store and the local game-services provider). The header does not
// include sqlite3.h, so nothing outside src/platform/ ever sees SQLite. Every failure throws
// DatabaseError with SQLite's extended result code and message; nothing here logs.
//
// SQL texts given to exec() and prepare() are fixed literals; values always travel as bound parameters.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tw {

// An SQLite call failed.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(int code, const std::string& message);
    // A write refused because the file is read-only (SQLITE_READONLY).
    static DatabaseError readOnly(const std::string& message);
    // SQLite's extended result code (e.g. SQLITE_READONLY_DBMOVED); primaryCode() is its low byte.
    int code() const { return code_; }
    int primaryCode() const { return code_ & 0xff; }
    // The name of the primary code, e.g. "SQLITE_BUSY".
    const char* codeName() const;

private:
    int code_;
};

enum class ColumnType { Integer, Float, Text, Blob, Null };

// A prepared statement. Bind parameters (1-based), step, read columns (0-based), reset, step again.
// Must not outlive the Database that prepared it (a statement that does is harmless but useless).
class Statement {
public:
    Statement() = default;
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool valid() const { return stmt_ != nullptr; }

    Statement& bindInt(int index, std::int64_t value);
    Statement& bindDouble(int index, double value);
    Statement& bindText(int index, std::string_view value);
    Statement& bindNull(int index);

    // Runs one step: true when a row is ready to read, false when the statement is done.
    bool step();
    // Makes the statement ready to run again; bindings are kept. Never throws.
    void reset() noexcept;
    void clearBindings() noexcept;

    int columnCount() const;
    ColumnType columnType(int column) const;
    std::int64_t columnInt(int column) const;
    double columnDouble(int column) const;
    // Copies the column's text; valid for NULL (empty).
    std::string columnText(int column) const;
    // Valid until the next step, reset or column call on this column.
    std::string_view columnTextView(int column) const;

    const char* sql() const;
    sqlite3_stmt* handle() const { return stmt_; }

private:
    friend class Database;
    Statement(sqlite3_stmt* stmt, sqlite3* db) : stmt_(stmt), db_(db) {}
    void check(int rc) const;

    sqlite3_stmt* stmt_ = nullptr;
    sqlite3* db_ = nullptr;
};

// One connection. Closed when destroyed; statements still alive then keep the connection's memory until
// they are destroyed themselves (sqlite3_close_v2).
class Database {
public:
    // ReadOnlyMedia: a file nobody can change while it is open (on a read-only file system), read without
    // locks or the -shm index (which could not be made there); a WAL beside it is not read.
    enum class Mode { ReadWriteCreate, ReadOnly, ReadOnlyMedia };

    Database() = default;
    ~Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (and in ReadWriteCreate mode creates) the file; ":memory:" gives a private in-memory database.
    // Closes the connection held before. Throws DatabaseError; the object is closed then.
    void open(const std::string& path, Mode mode = Mode::ReadWriteCreate);
    static Database memory();
    void close() noexcept;

    bool isOpen() const { return db_ != nullptr; }
    const std::string& path() const { return path_; }
    // True when the main database cannot be written through this connection.
    bool readOnly() const;
    // True between BEGIN and COMMIT/ROLLBACK.
    bool inTransaction() const;

    // How long a statement waits for another connection's lock before failing with SQLITE_BUSY (0: not at
    // all).
    void setBusyTimeout(int milliseconds);

    // Runs fixed SQL text (one or more statements, results ignored).
    void exec(const std::string& sql);
    // Prepares one statement meant to be kept and run many times.
    Statement prepare(std::string_view sql);
    // Runs a fixed one-row query and returns its first column as an integer (e.g. a PRAGMA).
    std::int64_t queryInt(std::string_view sql);

    // Rows changed by all statements since the connection opened.
    std::int64_t totalChanges() const;

    // Reads the first `size` bytes of the main file through the connection's own descriptor; false when the
    // file is shorter or has none (in memory).
    bool readFileHeader(void* out, int size) const;

    // Closes `fd` once SQLite has let the file go: when the connection is really closed, which, while
    // statements prepared by other modules outlive close() (SQLite keeps the connection and the file open for
    // them), is when the last of them is destroyed. At once when nothing is open.
    void closeWithConnection(int fd) noexcept;

    sqlite3* handle() const { return db_; }
    // Which connection this is: a number no other connection of this process had, 0 when closed. Callers
    // keeping statements prepare them again when it changes.
    std::uint64_t connectionId() const { return connectionId_; }

private:
    sqlite3* db_ = nullptr;
    std::string path_;
    std::uint64_t connectionId_ = 0;
};

} // namespace tw
