#pragma once
// Opening the progress store's file: the checks before SQLite is let near it, the layout of a fresh file,
// and the recovery of a bad one (moved aside, never overwritten). The key cache lives in ProgressStore.
#include "platform/store/Database.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tw {

class Log;

// Marks the file as ours: PRAGMA application_id ("TWLY") and PRAGMA user_version (the layout version).
inline constexpr std::int32_t kStoreApplicationId = 0x54574C59;
inline constexpr std::int32_t kStoreLayoutVersion = 1;

// SQLite's message with its code name, e.g. "database is locked (SQLITE_BUSY)".
std::string describeStoreError(const DatabaseError& error);

class StoreFile {
public:
    // Reads the rows of an opened store into the cache; throws DatabaseError.
    using Loader = std::function<void(Database&)>;

    // What open() ended with. `db` is closed only when not even an in-memory database could be made.
    struct Opened {
        Database db;
        bool memoryOnly = false;
    };

    explicit StoreFile(Log& log) : log_(log) {}

    // Opens the file at `path` (":memory:" for a private in-memory database), creating our layout in a fresh
    // one and calling `load` on it; a bad file is moved aside and a fresh store made; where nothing works an
    // in-memory database. Every fault is one "store: " line. Never throws.
    Opened open(const std::string& path, const Loader& load);
    // An in-memory database with our layout.
    Opened inMemory();

    // What stands at `path` when it is something the store must never move or replace (a folder, a device, a
    // pipe, a socket): "a folder", "a character device" …; empty for a regular file or nothing.
    static std::string unusableKind(const std::string& path);

    // Which file is at a path, to notice it being replaced or overwritten while the game runs.
    struct Identity {
        bool known = false;
        std::uint64_t device = 0, inode = 0;
        bool header = false; // starts with SQLite's header
        bool marker = false; // and carries our application_id in the file itself (not only in its WAL)
    };
    // `db` is the connection open on the file.
    static Identity identify(Database& db, const std::string& path);
    // Why the file at `path` is no longer the one `before` saw ("was removed" …); empty when it is.
    static std::string changedSince(const Identity& before, Database& db, const std::string& path);

private:
    enum class Result { Opened, Bad, Unavailable };
    Result tryOpen(const std::string& path, const Loader& load, Database& out, std::string& problem);
    // One attempt in `mode`; `code` is SQLite's extended code of the failure (0 when none came from SQLite).
    Result tryOpenAs(const std::string& path, Database::Mode mode, const Loader& load, Database& out,
                     std::string& problem, int& code);

    Log& log_;
};

} // namespace tw
