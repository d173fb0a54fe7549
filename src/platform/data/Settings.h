#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/core/EngineModule.h"

namespace tw {

// Build configuration from content/settings.json: identifiers, addresses, the providers' outcomes.
// Keys are dotted paths ("ids.leaderboard_the_most_nimble_bouncer"). A missing key or a value of the wrong
// kind throws DataError naming the file and the key.
class Settings : public EngineModule {
public:
    Settings() = default;
    Settings(std::string file, nlohmann::json root) : file_(std::move(file)), root_(std::move(root)) {}
    // Throws DataError for a missing or malformed file.
    static Settings fromFile(const std::string& path);
    static Settings fromText(const std::string& name, const std::string& text);

    std::string text(std::string_view key) const;
    double number(std::string_view key) const;
    bool flag(std::string_view key) const;
    bool has(std::string_view key) const;
    const std::string& file() const { return file_; }
    const nlohmann::json& root() const { return root_; }

private:
    const nlohmann::json* find(std::string_view key) const;
    const nlohmann::json& require(std::string_view key, const char* kind) const;
    std::string file_ = "settings.json";
    nlohmann::json root_ = nlohmann::json::object();
};

} // namespace tw
