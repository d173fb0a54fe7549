/*
 * Keeps the runs in the online_runs table and falls back to a list in memory for those the table
 * did not take. Database work goes through write(), which turns an exception into a log line and
 * false. markPosted and remove touch both places because a run may be in either, and all() joins
 * the two.
 */
#include "platform/services/RunOutbox.h"

#include "platform/core/Log.h"
#include "platform/store/Database.h"

namespace tw {

RunOutbox::RunOutbox(Database* db, Log& log) : db_(db), log_(log) {
    // With no database, or when the table cannot be made, db_ is null from here on: write() then
    // returns false at once and added runs go to memory_.
    if (!write("open", [this] {
            db_->exec("CREATE TABLE IF NOT EXISTS online_runs (run TEXT PRIMARY KEY, url TEXT NOT NULL, board TEXT "
                      "NOT NULL, score INTEGER NOT NULL, replay TEXT NOT NULL, posted INTEGER NOT NULL DEFAULT 0, "
                      "added INTEGER NOT NULL DEFAULT (strftime('%s','now')))");
        }))
        db_ = nullptr;
}

RunOutbox::~RunOutbox() = default;

bool RunOutbox::write(const char* what, const std::function<void()>& f) const {
    if (!db_) return false;
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        log_.write(std::string("services: cannot ") + what + " the runs to send: " + e.what());
        return false;
    }
}

void RunOutbox::add(const OutboxRun& run) {
    const bool kept = write("keep", [&] {
        // Replacing a run drops its old row, so it gets a fresh added time, which all() sorts by.
        db_->prepare("INSERT OR REPLACE INTO online_runs (run, url, board, score, replay, posted) VALUES (?, ?, ?, ?, "
                     "?, ?)")
            .bindText(1, run.run)
            .bindText(2, run.url)
            .bindText(3, run.board)
            .bindInt(4, run.score)
            .bindText(5, run.replay)
            .bindInt(6, run.posted ? 1 : 0)
            .step();
    });
    if (kept) return;
    // Taking out the same id first keeps one entry per run.
    std::erase_if(memory_, [&](const OutboxRun& r) { return r.run == run.run; });
    memory_.push_back(run);
}

void RunOutbox::markPosted(const std::string& run) {
    for (auto& r : memory_)
        if (r.run == run) r.posted = true;
    write("update", [&] { db_->prepare("UPDATE online_runs SET posted = 1 WHERE run = ?").bindText(1, run).step(); });
}

void RunOutbox::remove(const std::string& run) {
    std::erase_if(memory_, [&](const OutboxRun& r) { return r.run == run; });
    write("update", [&] { db_->prepare("DELETE FROM online_runs WHERE run = ?").bindText(1, run).step(); });
}

std::vector<OutboxRun> RunOutbox::all(const std::string& url) const {
    std::vector<OutboxRun> out;
    write("read", [&] {
        // added counts whole seconds, so runs of the same second are ordered by their id.
        Statement s =
            db_->prepare("SELECT run, board, score, replay, posted FROM online_runs WHERE url = ? ORDER BY added, run");
        s.bindText(1, url);
        while (s.step())
            out.push_back(
                {s.columnText(0), url, s.columnText(1), s.columnInt(2), s.columnText(3), s.columnInt(4) != 0});
    });
    for (const auto& r : memory_)
        if (r.url == url) out.push_back(r);
    return out;
}

} // namespace tw
