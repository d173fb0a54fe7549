#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Errors.h"
#include "platform/data/SceneLoader.h"

namespace tw {

namespace {

constexpr int kMaxDepth = 64;

struct TooDeep {
    std::size_t offset;
};

std::string lineColumn(const std::string& text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::size_t line = 1, col = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

// nlohmann's messages start with "[json.exception.parse_error.101] parse error at line 1, column 2: ".
std::string cleanMessage(const std::string& what) {
    std::string m = what;
    if (auto p = m.find("] "); p != std::string::npos) m = m.substr(p + 2);
    if (auto p = m.find(": "); p != std::string::npos && m.rfind("parse error", 0) == 0) m = m.substr(p + 2);
    // The echo of the bytes read may hold invalid UTF-8; the line and column say enough.
    if (auto p = m.find("; last read: "); p != std::string::npos) m.resize(p);
    return m;
}

// Offset of the first place outside strings (their quotes and escapes skipped) where `stop(i)` holds, or npos.
template <class Stop>
std::size_t findOutsideStrings(const std::string& text, Stop stop) {
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (stop(i)) return i;
    }
    return std::string::npos;
}

// Offset of the first bracket that opens level kMaxDepth + 1 (strings skipped), or npos.
std::size_t findTooDeep(const std::string& text) {
    int depth = 0;
    return findOutsideStrings(text, [&](std::size_t i) {
        const char c = text[i];
        if (c == '[' || c == '{') return ++depth > kMaxDepth;
        if (c == ']' || c == '}') --depth;
        return false;
    });
}

// Offset of `number` as a whole token outside strings, or npos.
std::size_t findNumber(const std::string& text, const std::string& number) {
    return findOutsideStrings(text, [&](std::size_t i) {
        if (text.compare(i, number.size(), number) != 0) return false;
        const std::size_t end = i + number.size();
        return (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1]))) &&
               (end == text.size() || std::string_view(",]} \t\r\n").find(text[end]) != std::string_view::npos);
    });
}

// Follows the parse to refuse a key given twice in one object (the parser would keep the last silently), and to
// say where: the JSON pointer of the key.
class DuplicateKeys {
public:
    explicit DuplicateKeys(const std::string& fileName) : fileName_(fileName) {}

    bool operator()(int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start: levels_.emplace_back(false); break;
        case Json::parse_event_t::array_start: levels_.emplace_back(true); break;
        case Json::parse_event_t::key: {
            Level& level = levels_.back();
            level.key = parsed.get<std::string>();
            if (!level.add(level.key))
                throw DataError(fileName_ + ": " + pointer() + ": duplicate key '" + level.key + "'");
            break;
        }
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            levels_.pop_back();
            next();
            break;
        case Json::parse_event_t::value: next(); break;
        }
        return true;
    }

private:
    struct Level {
        explicit Level(bool isArray) : array(isArray) {}
        bool array;
        std::size_t index = 0;
        std::string key;
        // An object's keys so far: a short list looked through (most objects have a handful), a set once long.
        std::vector<std::string> few;
        std::set<std::string> many;
        bool add(const std::string& k) {
            if (few.size() < kFewKeys) {
                if (std::find(few.begin(), few.end(), k) != few.end()) return false;
                few.push_back(k);
                return true;
            }
            if (many.empty()) many.insert(few.begin(), few.end());
            return many.insert(k).second;
        }
    };
    static constexpr std::size_t kFewKeys = 16;

    void next() {
        if (!levels_.empty() && levels_.back().array) ++levels_.back().index;
    }
    // Where the current key stands: every level's place, "~" and "/" escaped as JSON pointers want.
    std::string pointer() const {
        std::string out;
        for (const Level& level : levels_) {
            out += '/';
            if (level.array) {
                out += std::to_string(level.index);
                continue;
            }
            for (char c : level.key) {
                if (c == '~') out += "~0";
                else if (c == '/') out += "~1";
                else out += c;
            }
        }
        return out;
    }

    const std::string& fileName_;
    std::vector<Level> levels_;
};

} // namespace

Json parseJsonText(const std::string& fileName, const std::string& text) {
    // The depth check runs over the raw text first, so a file of 200,000 brackets is refused in one pass
    // and nothing deep is ever built.
    if (std::size_t at = findTooDeep(text); at != std::string::npos)
        throw DataError(fileName + ": " + lineColumn(text, at) + ": nesting deeper than " + std::to_string(kMaxDepth) +
                        " levels");
    try {
        return Json::parse(text, DuplicateKeys(fileName), true, false);
    } catch (const Json::parse_error& e) {
        const std::size_t at = e.byte > 0 ? e.byte - 1 : 0;
        throw DataError(fileName + ": " + lineColumn(text, at) + ": " + cleanMessage(e.what()));
    } catch (const Json::exception& e) {
        // "number overflow parsing '1e999'" carries no position: find the number in the text.
        const std::string message = cleanMessage(e.what());
        const std::size_t open = message.find('\'');
        const std::size_t close = open == std::string::npos ? open : message.find('\'', open + 1);
        if (close != std::string::npos && close > open + 1) {
            const std::string number = message.substr(open + 1, close - open - 1);
            if (std::size_t at = findNumber(text, number); at != std::string::npos)
                throw DataError(fileName + ": " + lineColumn(text, at) + ": " + message);
        }
        throw DataError(fileName + ": " + message);
    }
}

} // namespace tw
