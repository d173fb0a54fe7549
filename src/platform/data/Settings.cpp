/*
 * Turns JSON text into a Settings object and answers typed lookups by dotted key. A file is read
 * whole, parsed by parseJsonText and kept as one JSON tree. The typed getters go through require,
 * which walks the tree with find and checks the kind before the value is converted; has uses find
 * alone, so it tells that a key exists, not that its value has a certain kind.
 */
#include "platform/data/Settings.h"
#include "platform/data/WholeFile.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/Errors.h"
#include "platform/data/SceneLoader.h"

namespace tw {

Settings Settings::fromFile(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    Settings s = fromText(name, readWholeFile(name, path));
    s.file_ = name;
    return s;
}

Settings Settings::fromText(const std::string& name, const std::string& text) {
    // The scene files' limits (depth, UTF-8, numbers in range): anything else is a DataError.
    nlohmann::json root = parseJsonText(name, text);
    if (!root.is_object()) throw DataError(name + ": the top level must be an object");
    return Settings(name, std::move(root));
}

// Takes one path segment per turn: "ids.a" looks up "ids" in the root, then "a" in the result.
// When no dot is left, dot becomes key.size(), so start ends one past the end and the loop stops.
// An empty key still runs once and looks for a member named "". A member whose own name contains a
// dot cannot be reached.
const nlohmann::json* Settings::find(std::string_view key) const {
    const nlohmann::json* cur = &root_;
    std::size_t start = 0;
    while (start <= key.size()) {
        std::size_t dot = key.find('.', start);
        if (dot == std::string_view::npos) dot = key.size();
        const std::string part(key.substr(start, dot - start));
        // A path that goes on below a number, a text or an array counts as a missing key.
        if (!cur->is_object()) return nullptr;
        auto it = cur->find(part);
        if (it == cur->end()) return nullptr;
        cur = &*it;
        start = dot + 1;
    }
    return cur;
}

bool Settings::has(std::string_view key) const { return find(key) != nullptr; }

const nlohmann::json& Settings::require(std::string_view key, const char* kind) const {
    const nlohmann::json* j = find(key);
    if (!j) throw DataError(file_ + ": missing key '" + std::string(key) + "'");
    // kind both selects the check and appears in the message; anything but "text" or "number" is
    // checked as a boolean.
    const bool ok = std::string_view(kind) == "text"     ? j->is_string()
                    : std::string_view(kind) == "number" ? j->is_number()
                                                         : j->is_boolean();
    if (!ok) throw DataError(file_ + ": key '" + std::string(key) + "' must be a " + kind);
    return *j;
}

std::string Settings::text(std::string_view key) const { return require(key, "text").get<std::string>(); }
double Settings::number(std::string_view key) const { return require(key, "number").get<double>(); }
bool Settings::flag(std::string_view key) const { return require(key, "boolean").get<bool>(); }

} // namespace tw
