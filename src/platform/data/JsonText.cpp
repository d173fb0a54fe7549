#include <algorithm>
#include <cctype>
#include <string_view>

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

} // namespace

Json parseJsonText(const std::string& fileName, const std::string& text) {
    // The depth check runs over the raw text first, so a file of 200,000 brackets is refused in one pass
    // and nothing deep is ever built.
    if (std::size_t at = findTooDeep(text); at != std::string::npos)
        throw DataError(fileName + ": " + lineColumn(text, at) + ": nesting deeper than " + std::to_string(kMaxDepth) +
                        " levels");
    try {
        return Json::parse(text, nullptr, true, false);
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
