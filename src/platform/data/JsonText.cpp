#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Errors.h"
#include "platform/data/SceneLoader.h"

namespace tw {

namespace {

constexpr int kMaxDepth = 64;

struct TooDeep {};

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

// Builds the document as nlohmann's own parser does, from its SAX events, and refuses a key given twice in one
// object (the parser would keep the last silently), saying where: the JSON pointer of the key. The object being
// filled is its own key set; nothing is copied but the values. Nesting deeper than kMaxDepth stops the parse at
// once, so nothing deep is ever built.
class DocumentBuilder {
public:
    explicit DocumentBuilder(const std::string& fileName) : fileName_(fileName) {}
    Json& root() { return root_; }

    bool null() { return put(nullptr); }
    bool boolean(bool v) { return put(v); }
    bool number_integer(Json::number_integer_t v) { return put(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return put(v); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return put(v); }
    bool string(Json::string_t& v) { return put(std::move(v)); }
    bool binary(Json::binary_t& v) { return put(Json::binary(std::move(v))); }
    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    // The lexer's token is cleared before the next one is read: the key is taken, not copied.
    bool key(Json::string_t& k) {
        Level& level = levels_.back();
        auto [it, inserted] = level.value->get_ref<Json::object_t&>().try_emplace(std::move(k));
        if (!inserted) throw DataError(fileName_ + ": " + pointer(&it->first) + ": duplicate key '" + it->first + "'");
        level.key = &it->first;
        element_ = &it->second;
        return true;
    }
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& e) {
        throw e;
    }

private:
    struct Level {
        Json* value;
        const std::string* key = nullptr; // an object's key being read
    };

    // Where a value goes: the root, the end of the open array, or the open object's last key.
    template <class V>
    Json* place(V&& v) {
        if (levels_.empty()) {
            root_ = Json(std::forward<V>(v));
            return &root_;
        }
        Json* top = levels_.back().value;
        if (top->is_array()) {
            auto& array = top->get_ref<Json::array_t&>();
            array.emplace_back(std::forward<V>(v));
            return &array.back();
        }
        *element_ = Json(std::forward<V>(v));
        return element_;
    }
    template <class V>
    bool put(V&& v) {
        place(std::forward<V>(v));
        return true;
    }
    bool open(Json::value_t type) {
        if (levels_.size() >= static_cast<std::size_t>(kMaxDepth)) throw TooDeep{};
        levels_.push_back({place(type)});
        return true;
    }
    bool close() {
        levels_.pop_back();
        return true;
    }

    // Every level's place down to `last`, the key of the innermost object, "~" and "/" escaped as JSON pointers
    // want.
    std::string pointer(const std::string* last) const {
        std::string out;
        for (std::size_t i = 0; i < levels_.size(); ++i) {
            const Level& level = levels_[i];
            out += '/';
            if (level.value->is_array()) {
                out += std::to_string(level.value->size() - 1); // the element being read is the last
                continue;
            }
            for (char c : i + 1 == levels_.size() ? *last : *level.key) {
                if (c == '~') out += "~0";
                else if (c == '/') out += "~1";
                else out += c;
            }
        }
        return out;
    }

    const std::string& fileName_;
    Json root_;
    std::vector<Level> levels_;
    Json* element_ = nullptr;
};

} // namespace

Json parseJsonText(const std::string& fileName, const std::string& text) {
    // Too deep a file is refused for that before anything else it may hold, at the bracket that opens the level
    // past the limit; the text is searched for it only once a parse has failed.
    auto refuseIfTooDeep = [&] {
        if (std::size_t at = findTooDeep(text); at != std::string::npos)
            throw DataError(fileName + ": " + lineColumn(text, at) + ": nesting deeper than " +
                            std::to_string(kMaxDepth) + " levels");
    };
    DocumentBuilder builder(fileName);
    try {
        Json::sax_parse(text, &builder, nlohmann::detail::input_format_t::json, true, false);
        return std::move(builder.root());
    } catch (const TooDeep&) {
        refuseIfTooDeep();
        throw DataError(fileName + ": nesting deeper than " + std::to_string(kMaxDepth) + " levels");
    } catch (const DataError&) {
        refuseIfTooDeep();
        throw;
    } catch (const Json::parse_error& e) {
        refuseIfTooDeep();
        const std::size_t at = e.byte > 0 ? e.byte - 1 : 0;
        throw DataError(fileName + ": " + lineColumn(text, at) + ": " + cleanMessage(e.what()));
    } catch (const Json::exception& e) {
        refuseIfTooDeep();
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
