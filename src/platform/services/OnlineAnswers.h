#pragma once
// Reading the game-services server's answers: nothing it sends is used unchecked. Texts are valid UTF-8 of a
// bounded length (names cut to kMaxNameCodePoints code points) and are escaped before they reach a log line or
// the screen; lists are cut to kMaxListEntries; numbers are kept only within their ranges.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tw::online {

inline constexpr std::size_t kMaxNameCodePoints = 24;
inline constexpr std::size_t kMaxListEntries = 100;
inline constexpr std::size_t kMaxIdBytes = 128;     // a player's id
inline constexpr std::size_t kMaxTokenBytes = 1024; // a sign-in token
inline constexpr std::size_t kMaxProblemCodePoints = 200;
inline constexpr std::int64_t kMaxScore = 2147483647; // what the game's store can hold
inline constexpr std::int64_t kMaxRank = 1000000000;

// `text` fit for one log line or one line on the screen: bytes that are not UTF-8 become U+FFFD, control
// characters (C0, DEL, C1) are written as \n, \r, \t or \xNN, and at most `maxCodePoints` code points are kept
// ("…" marks a cut).
std::string printable(std::string_view text, std::size_t maxCodePoints);

// A member of an answer, or null when the answer has none.
const nlohmann::json& field(const nlohmann::json& j, const char* key);

// The body of an answer as JSON with the project's limits (depth, valid UTF-8); null when it is not that.
nlohmann::json parseAnswer(const std::string& body);

// The answer to a sign-up or a sign-in.
struct Player {
    std::string id;    // letters, digits, '-', '_', '.', at most kMaxIdBytes
    std::string name;  // cut to kMaxNameCodePoints, printable
    std::string token; // empty unless asked for and present
};
std::optional<Player> playerAnswer(const nlohmann::json& body, bool withToken);

// "best" of a score answer, when in 0..kMaxScore.
std::optional<std::int64_t> bestAnswer(const nlohmann::json& body);
// "progress" of an achievement answer, when a finite number (clamped to 0..100).
std::optional<double> progressAnswer(const nlohmann::json& body);

// One line of a leaderboard: "RANK. NAME  SCORE" (+ "  (you)"); nullopt for an entry out of shape.
struct BoardEntry {
    std::string player;
    std::string line;
};
std::optional<BoardEntry> boardEntry(const nlohmann::json& entry, const std::string& me);
// The entries of a leaderboard answer ("entries": [...]) that are in shape, at most kMaxListEntries;
// nullopt when the answer has no such list.
std::optional<std::vector<BoardEntry>> boardEntries(const nlohmann::json& body, const std::string& me);
// "#RANK  SCORE" of a player's own place; "-" without one.
std::string placeText(const nlohmann::json& body);

} // namespace tw::online
