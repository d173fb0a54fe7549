#pragma once
// What the server accepts from a client, checked before anything reaches Redis. Every check throws
// ApiError with the HTTP status (always a 4xx) and a message for the JSON error body.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tw::server {

class ApiError : public std::runtime_error {
public:
    ApiError(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// Body size limits per route, in bytes.
constexpr std::size_t kSmallBody = 4 * 1024;           // sign-up, achievements
constexpr std::size_t kScoreBody = 4 * 1024 * 1024;    // a score with the run's replay (gzip, as sent) ...
constexpr std::size_t kRunInflated = 64 * 1024 * 1024; // ... and inflated
constexpr std::size_t kMaxNameLength = 24;             // characters (code points)
constexpr int kMaxTopLimit = 100;
constexpr int kMaxAround = 10;

// The parts of an Authorization header "Bearer PLAYER.SECRET": 32 and 64 lowercase hex digits.
struct Credentials {
    std::string player;
    std::string secret;
};

// 413 when the body is over `limit`; 400 when it is not a JSON object.
nlohmann::json parseBody(std::string_view body, std::size_t limit);
// 401 for a missing header ("missing token") or one that is not a well-formed token ("invalid token").
Credentials parseCredentials(std::string_view authorization);
// A display name: 1 to 24 printable characters of valid UTF-8, not only spaces. 400 otherwise.
std::string checkName(const nlohmann::json& body);
// A signed 64-bit integer "score" (no fraction, no text). 400 otherwise.
std::int64_t checkScore(const nlohmann::json& body);
// "progress" a number from 0 to 100. 400 otherwise.
double checkProgress(const nlohmann::json& body);
// The optional "replay" text of a score post (empty when absent); 400 when it is not a text.
std::string checkReplayText(const nlohmann::json& body);
// The optional "start" object: the store values the run started from, each a signed 32-bit integer or
// a text of at most 64 bytes. Answers an object (empty when absent).
nlohmann::json checkStart(const nlohmann::json& body);
// A query parameter as an integer within [low, high]; `fallback` when absent. 400 otherwise.
int checkRange(const std::optional<std::string>& text, const char* name, int low, int high, int fallback);

bool isHexId(std::string_view s, std::size_t length);
bool isValidUtf8(std::string_view s);

} // namespace tw::server
