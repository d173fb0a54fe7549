/*
 * Puts an SQLite connection and its prepared statements behind two move-only owners and turns
 * failed opens, prepares, binds and steps into DatabaseError. Database::open() sets up the
 * connection, prepare() hands out a Statement, and the caller binds, steps, reads columns and
 * resets before running it again. A Statement keeps the raw connection pointer for its error
 * texts, so moving the Database object does not disturb it. Each successful open gets a fresh
 * connection number, by which holders of kept statements can tell that they must prepare again.
 */
#include "platform/store/Database.h"

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <utility>

namespace tw {

namespace {

// The message belongs to the connection's latest call, so this must run before another call or a
// close on it. A null db still gets a text from the code alone.
std::string describe(sqlite3* db, int rc) {
    // sqlite3_errmsg describes the latest failure on the connection; fall back to the generic text.
    const char* text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return text ? text : "unknown error";
}

// file:///ABSOLUTE/PATH?immutable=1 (an empty authority), every byte but letters, digits and "/-._~"
// percent-encoded.
std::string immutableUri(const std::string& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    const std::string full = ec ? path : absolute.string();
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = full.starts_with('/') ? "file://" : "file:";
    for (const char ch : full) {
        // The unsigned copy matters for bytes from 0x80 up: as a negative char, c >> 4 would index
        // before the table.
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (plain || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += ch;
        } else {
            // A space (0x20) becomes "%20" and '?' (0x3F) becomes "%3F". Left bare, a '?' or '#'
            // in a file name would end the path part of the URI, and a '%' would start an escape.
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xf];
        }
    }
    return uri + "?immutable=1";
}

} // namespace

DatabaseError::DatabaseError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}

DatabaseError DatabaseError::readOnly(const std::string& message) { return DatabaseError(SQLITE_READONLY, message); }

const char* DatabaseError::codeName() const {
    // Extended codes fold onto their family: 517 (SQLITE_BUSY_SNAPSHOT) & 0xff is 5, so it is
    // named "SQLITE_BUSY".
    switch (primaryCode()) {
    case SQLITE_ERROR: return "SQLITE_ERROR";
    case SQLITE_INTERNAL: return "SQLITE_INTERNAL";
    case SQLITE_PERM: return "SQLITE_PERM";
    case SQLITE_ABORT: return "SQLITE_ABORT";
    case SQLITE_BUSY: return "SQLITE_BUSY";
    case SQLITE_LOCKED: return "SQLITE_LOCKED";
    case SQLITE_NOMEM: return "SQLITE_NOMEM";
    case SQLITE_READONLY: return "SQLITE_READONLY";
    case SQLITE_INTERRUPT: return "SQLITE_INTERRUPT";
    case SQLITE_IOERR: return "SQLITE_IOERR";
    case SQLITE_CORRUPT: return "SQLITE_CORRUPT";
    case SQLITE_NOTFOUND: return "SQLITE_NOTFOUND";
    case SQLITE_FULL: return "SQLITE_FULL";
    case SQLITE_CANTOPEN: return "SQLITE_CANTOPEN";
    case SQLITE_PROTOCOL: return "SQLITE_PROTOCOL";
    case SQLITE_SCHEMA: return "SQLITE_SCHEMA";
    case SQLITE_TOOBIG: return "SQLITE_TOOBIG";
    case SQLITE_CONSTRAINT: return "SQLITE_CONSTRAINT";
    case SQLITE_MISMATCH: return "SQLITE_MISMATCH";
    case SQLITE_MISUSE: return "SQLITE_MISUSE";
    case SQLITE_NOLFS: return "SQLITE_NOLFS";
    case SQLITE_AUTH: return "SQLITE_AUTH";
    case SQLITE_RANGE: return "SQLITE_RANGE";
    case SQLITE_NOTADB: return "SQLITE_NOTADB";
    default: return "SQLITE_UNKNOWN";
    }
}

// ---- Statement ----

Statement::~Statement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

// The source is left null, so its destructor finalizes nothing and the handle has one owner.
Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), db_(std::exchange(other.db_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        if (stmt_) sqlite3_finalize(stmt_);
        stmt_ = std::exchange(other.stmt_, nullptr);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

void Statement::check(int rc) const {
    // Throws the code the call returned. A failed bind leaves the earlier bindings in place.
    if (rc != SQLITE_OK) throw DatabaseError(rc, describe(db_, rc));
}

Statement& Statement::bindInt(int index, std::int64_t value) {
    check(sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

Statement& Statement::bindDouble(int index, double value) {
    check(sqlite3_bind_double(stmt_, index, value));
    return *this;
}

Statement& Statement::bindText(int index, std::string_view value) {
    // A null data pointer would bind NULL; an empty text must stay an empty text.
    const char* data = value.data() ? value.data() : "";
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the view may point to a
    // temporary. The size is passed along, so no terminating zero is needed.
    check(sqlite3_bind_text64(stmt_, index, data, value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Statement& Statement::bindNull(int index) {
    check(sqlite3_bind_null(stmt_, index));
    return *this;
}

bool Statement::step() {
    if (!stmt_) throw DatabaseError(SQLITE_MISUSE, "step on an empty statement");
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Extended result codes are on for every connection opened here, so rc is the detailed code.
    throw DatabaseError(rc, describe(db_, rc));
}

void Statement::reset() noexcept {
    // sqlite3_reset repeats the error of the last failed step. It is dropped here because step()
    // has already thrown it.
    if (stmt_) sqlite3_reset(stmt_);
}

void Statement::clearBindings() noexcept {
    if (stmt_) sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

ColumnType Statement::columnType(int column) const {
    // Ask for the type before reading the column as another type: SQLite leaves the type undefined
    // once a conversion has taken place.
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER: return ColumnType::Integer;
    case SQLITE_FLOAT: return ColumnType::Float;
    case SQLITE_TEXT: return ColumnType::Text;
    case SQLITE_BLOB: return ColumnType::Blob;
    default: return ColumnType::Null;
    }
}

std::int64_t Statement::columnInt(int column) const { return sqlite3_column_int64(stmt_, column); }

double Statement::columnDouble(int column) const { return sqlite3_column_double(stmt_, column); }

std::string Statement::columnText(int column) const { return std::string(columnTextView(column)); }

std::string_view Statement::columnTextView(int column) const {
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    if (!text) return {};
    // The size is read after the text because sqlite3_column_text may convert the value to UTF-8,
    // which changes its length. Taking the length from SQLite also keeps text with zero bytes
    // inside whole.
    int size = sqlite3_column_bytes(stmt_, column);
    return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)};
}

const char* Statement::sql() const { return stmt_ ? sqlite3_sql(stmt_) : ""; }

// ---- Database ----

Database::~Database() { close(); }

Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      path_(std::move(other.path_)),
      connectionId_(std::exchange(other.connectionId_, 0)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
        path_ = std::move(other.path_);
        // The number travels with the connection, so statements prepared before the move still
        // match it.
        connectionId_ = std::exchange(other.connectionId_, 0);
    }
    return *this;
}

void Database::open(const std::string& path, Mode mode) {
    close();
    // NOMUTEX leaves out SQLite's lock on the connection: two threads must not use it, or its
    // statements, at the same time.
    int flags = SQLITE_OPEN_NOMUTEX |
                (mode == Mode::ReadWriteCreate ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY);
    std::string name = path;
    // SQLite may read a name starting "file:" as a URI (file:x.db?mode=memory keeps nothing on disk): a path
    // is a path. ":memory:" stays the private in-memory database.
    if (name.starts_with("file:")) name = "./" + name;
    if (mode == Mode::ReadOnlyMedia) {
        flags |= SQLITE_OPEN_URI;
        // Built from path and not from name, so the "./" added above does not end up in the URI.
        name = immutableUri(path);
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when the open fails. The message and code are
        // read from it first, then it is closed, or it would leak. Closing a null handle does
        // nothing.
        std::string message = describe(db, rc);
        int code = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close_v2(db);
        throw DatabaseError(code, message);
    }
    sqlite3_extended_result_codes(db, 1);
    static std::atomic<std::uint64_t> lastConnectionId{0};
    db_ = db;
    path_ = path;
    // Counting starts at 1, which keeps 0 free to mean closed. The members are set only after
    // success, so a failed open leaves the object closed and uses up no number.
    connectionId_ = ++lastConnectionId;
}

Database Database::memory() {
    Database db;
    db.open(":memory:");
    return db;
}

namespace {

// The descriptor number itself travels in the pointer, so there is nothing to allocate or free. 7
// goes in as the pointer value 7 and comes out as descriptor 7.
void closeDescriptor(void* carried) { ::close(static_cast<int>(reinterpret_cast<std::intptr_t>(carried))); }

// SQLite takes a registration with no callbacks as a request to delete the function, so a real one
// must be given even though it does nothing.
void neverCalled(sqlite3_context*, int, sqlite3_value**) {}

} // namespace

// Takes ownership of fd on each path; the caller must not close it afterwards. Use it once per
// connection: registering the same name again can replace the function and so close the earlier
// descriptor too soon.
void Database::closeWithConnection(int fd) noexcept {
    if (fd < 0) return;
    void* carried = reinterpret_cast<void*>(static_cast<std::intptr_t>(fd));
    if (!db_) {
        closeDescriptor(carried);
        return;
    }
    // SQLite destroys a function's data after it has closed the connection's files, and at once when it
    // cannot take the function.
    sqlite3_create_function_v2(db_, "tw_closed_with_connection", 0, SQLITE_UTF8, carried, neverCalled, nullptr, nullptr,
                               closeDescriptor);
}

void Database::close() noexcept {
    // sqlite3_close_v2 accepts unfinalized statements and puts off the real close until they are
    // gone. Nulling the pointer makes a second close() harmless.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    path_.clear();
    connectionId_ = 0;
}

// The call gives 1 for read-only, 0 for writable and -1 for an unknown database name, so it is
// compared with 1.
bool Database::readOnly() const { return db_ && sqlite3_db_readonly(db_, "main") == 1; }

// SQLite can end a transaction by itself after errors such as a full disk, so ask here before
// sending ROLLBACK.
bool Database::inTransaction() const { return db_ && sqlite3_get_autocommit(db_) == 0; }

void Database::setBusyTimeout(int milliseconds) {
    if (db_) sqlite3_busy_timeout(db_, milliseconds);
}

void Database::exec(const std::string& sql) {
    if (!db_) throw DatabaseError(SQLITE_MISUSE, "database is not open");
    char* error = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // The text is copied before sqlite3_free releases it. Statements that ran before the
        // failing one keep their effect unless the caller opened a transaction.
        std::string message = error ? error : describe(db_, rc);
        sqlite3_free(error);
        throw DatabaseError(sqlite3_extended_errcode(db_), message);
    }
}

Statement Database::prepare(std::string_view sql) {
    if (!db_) throw DatabaseError(SQLITE_MISUSE, "database is not open");
    // A larger size would turn negative in the cast, and SQLite reads a negative length as "up to
    // the first zero byte", which a view need not have.
    if (sql.size() > static_cast<std::size_t>(INT_MAX)) throw DatabaseError(SQLITE_TOOBIG, "SQL text too long");
    sqlite3_stmt* stmt = nullptr;
    // PERSISTENT tells SQLite the statement will live long, so it spares the small memory pool
    // meant for short-lived ones. No tail pointer is asked for: text after the first statement is
    // ignored.
    int rc =
        sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        if (stmt) sqlite3_finalize(stmt);
        throw DatabaseError(sqlite3_extended_errcode(db_), describe(db_, rc));
    }
    // Blank text or a lone SQL comment compiles without error but yields no statement.
    if (!stmt) throw DatabaseError(SQLITE_MISUSE, "SQL text holds no statement");
    return Statement(stmt, db_);
}

std::int64_t Database::queryInt(std::string_view sql) {
    Statement statement = prepare(sql);
    // No row gives 0, and so does a NULL, so the caller cannot tell these from a stored 0.
    std::int64_t value = statement.step() ? statement.columnInt(0) : 0;
    statement.reset();
    return value;
}

bool Database::readFileHeader(void* out, int size) const {
    if (!db_) return false;
    sqlite3_file* file = nullptr;
    // An in-memory database has a file object without methods. Reading through SQLite's own file
    // also avoids a second descriptor, whose close would drop the process's POSIX locks on the
    // file.
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return false;
    return file->pMethods->xRead(file, out, size, 0) == SQLITE_OK; // a short read is SQLITE_IOERR_SHORT_READ
}

std::int64_t Database::totalChanges() const { return db_ ? sqlite3_total_changes64(db_) : 0; }

} // namespace tw
