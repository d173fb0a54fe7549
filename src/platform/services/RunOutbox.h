#pragma once
// The runs the online provider has to deliver, kept in the progress file until the server kept or
// refused them: a run ended while the server was away, or the game closed before it answered, is sent
// again at the next launch. Main-loop use only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tw {

class Database;
class Log;

struct OutboxRun {
    std::string run; // the ticket's id
    std::string url; // the server it belongs to
    std::string board;
    std::int64_t score = 0;
    std::string replay;
    bool posted = false; // the server answered 202: only its outcome is asked for
};

class RunOutbox {
public:
    // `db` null (no progress file): the runs are kept in memory for the session.
    RunOutbox(Database* db, Log& log);
    ~RunOutbox();

    void add(const OutboxRun& run);
    void markPosted(const std::string& run);
    void remove(const std::string& run);
    // The runs for the server at `url`, oldest first.
    std::vector<OutboxRun> all(const std::string& url) const;

private:
    bool write(const char* what, const std::function<void()>& f) const;
    Database* db_;
    Log& log_;
    std::vector<OutboxRun> memory_;
};

} // namespace tw
