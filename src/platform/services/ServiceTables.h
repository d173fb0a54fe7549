#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "platform/store/Database.h"

namespace tw {

// The local game-services provider's own tables in the progress file: each player's best score per
// leaderboard and progress per achievement. Values are always bound parameters. Throws DatabaseError.
class ServiceTables {
public:
    explicit ServiceTables(Database& db) : db_(db) {}

    std::map<std::string, std::int64_t> bests(const std::string& player);
    std::map<std::string, double> progress(const std::string& player);
    void saveBest(const std::string& player, const std::string& leaderboard, std::int64_t score);
    void saveProgress(const std::string& player, const std::string& achievement, double progress);

private:
    // Creates the tables and prepares the writes once per connection: the store may have reopened its
    // file (or moved a bad one aside) since the last call. False when a read-only file has no tables.
    bool ensure();
    void ensureWritable();
    Database& db_;
    std::uint64_t preparedFor_ = 0;
    bool ready_ = false;
    Statement saveBest_;
    Statement saveProgress_;
};

} // namespace tw
