/*
 * Keeps each player's best scores and achievement progress in two SQLite tables. Every public call
 * passes through ensure(), which sets up the tables and the two kept write statements again when
 * the connection id has changed. Without tables, reads return an empty map and writes throw.
 */
#include "platform/services/ServiceTables.h"

#include "platform/store/Database.h"

namespace tw {

bool ServiceTables::ensure() {
    // A false result is remembered too, so a read-only file without tables is looked up once per
    // connection. preparedFor_ 0 means nothing is prepared.
    if (preparedFor_ != 0 && preparedFor_ == db_.connectionId()) return ready_;
    // The old statements belong to the previous connection. All state is reset before the work
    // below, so if that throws, the next call starts over.
    saveBest_ = Statement();
    saveProgress_ = Statement();
    preparedFor_ = 0;
    ready_ = false;
    // Both tables must exist: a file with just one counts 1 and is treated as having none.
    if (db_.readOnly()) {
        // A file that cannot be written is only read: its tables are used when they are there.
        if (db_.queryInt("SELECT count(*) FROM sqlite_master WHERE type = 'table'"
                         " AND name IN ('services_scores', 'services_achievements')") < 2) {
            preparedFor_ = db_.connectionId();
            return false;
        }
    } else {
        db_.exec("CREATE TABLE IF NOT EXISTS services_scores("
                 " leaderboard TEXT NOT NULL, player TEXT NOT NULL, best INTEGER NOT NULL,"
                 " PRIMARY KEY (leaderboard, player)) WITHOUT ROWID;"
                 "CREATE TABLE IF NOT EXISTS services_achievements("
                 " achievement TEXT NOT NULL, player TEXT NOT NULL, progress REAL NOT NULL,"
                 " PRIMARY KEY (achievement, player)) WITHOUT ROWID;");
    }
    // The upsert keeps the higher value, so repeated or late saves do no harm: with 120 stored,
    // saving 90 leaves 120 and saving 150 gives 150. Progress works the same way.
    saveBest_ = db_.prepare("INSERT INTO services_scores(leaderboard, player, best) VALUES (?1, ?2, ?3)"
                            " ON CONFLICT(leaderboard, player) DO UPDATE SET best = max(best, excluded.best)");
    saveProgress_ =
        db_.prepare("INSERT INTO services_achievements(achievement, player, progress) VALUES (?1, ?2, ?3)"
                    " ON CONFLICT(achievement, player) DO UPDATE SET progress = max(progress, excluded.progress)");
    preparedFor_ = db_.connectionId();
    ready_ = true;
    return true;
}

void ServiceTables::ensureWritable() {
    // A read can answer with nothing, but a write that cannot be stored must be reported, so
    // ensure()'s false becomes an exception here.
    if (!ensure()) throw DatabaseError::readOnly("the progress file is read-only and has no services tables");
}

// Runs a kept statement once and leaves it ready for the next call, whatever happens.
static void runOnce(Statement& q) {
    // The reset sits in a destructor so that it also happens when step() throws.
    struct Reset {
        Statement& q;
        ~Reset() { q.reset(); }
    } reset{q};
    q.step();
}

std::map<std::string, std::int64_t> ServiceTables::bests(const std::string& player) {
    std::map<std::string, std::int64_t> out;
    if (!ensure()) return out;
    // The primary key allows one row per leaderboard and player, so no map entry is overwritten.
    Statement q = db_.prepare("SELECT leaderboard, best FROM services_scores WHERE player = ?1");
    q.bindText(1, player);
    while (q.step()) out[q.columnText(0)] = q.columnInt(1);
    return out;
}

std::map<std::string, double> ServiceTables::progress(const std::string& player) {
    std::map<std::string, double> out;
    if (!ensure()) return out;
    Statement q = db_.prepare("SELECT achievement, progress FROM services_achievements WHERE player = ?1");
    q.bindText(1, player);
    while (q.step()) out[q.columnText(0)] = q.columnDouble(1);
    return out;
}

void ServiceTables::saveBest(const std::string& player, const std::string& leaderboard, std::int64_t score) {
    ensureWritable();
    // The SQL takes the leaderboard first, the reverse of this method's parameters. Both are text,
    // so a swap would compile and store rows under the wrong keys.
    saveBest_.bindText(1, leaderboard).bindText(2, player).bindInt(3, score);
    runOnce(saveBest_);
}

void ServiceTables::saveProgress(const std::string& player, const std::string& achievement, double progress) {
    ensureWritable();
    saveProgress_.bindText(1, achievement).bindText(2, player).bindDouble(3, progress);
    runOnce(saveProgress_);
}

} // namespace tw
