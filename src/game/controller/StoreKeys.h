#pragma once
#include <string_view>

namespace tw::keys {

// The progress store's keys: the only place their texts are written.
inline constexpr std::string_view Record = "Record";
inline constexpr std::string_view gold = "gold";
inline constexpr std::string_view Round = "Round";
inline constexpr std::string_view Round2 = "Round2";
inline constexpr std::string_view Rating = "Rating";
inline constexpr std::string_view Sharing = "Sharing";
inline constexpr std::string_view Score = "Score";
inline constexpr std::string_view HasPlayed = "HasPlayed";
inline constexpr std::string_view AlreadyAuthenticated = "AlreadyAuthenticated";
inline constexpr std::string_view RecordLabel = "Рекорд"; // the record label's own counter
inline constexpr std::string_view Music = "Music";
inline constexpr std::string_view Pause = "Pause";

} // namespace tw::keys
