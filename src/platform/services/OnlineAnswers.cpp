/*
 * Turns the server's JSON into checked values and display lines. parseAnswer makes a body into
 * JSON or null, field reads a member or null, and the answer functions test type and range before
 * they return anything. Since a failed parse and a missing member both look like null, each caller
 * has one failure path: nullopt, or "-" for a place. Names pass through printable before they
 * enter a line. The functions share no changing state, so they can be called from any thread.
 */
#include "platform/services/OnlineAnswers.h"

#include <cmath>
#include <cstdio>

#include "platform/core/Errors.h"
#include "platform/data/SceneLoader.h"

namespace tw::online {

namespace {

using nlohmann::json;

// The length of the UTF-8 sequence at s[i] and its code point; 0 when it is not one.
std::size_t decode(std::string_view s, std::size_t i, char32_t& cp) {
    // Byte k of the sequence. The first is read before any length check, so the caller must pass i
    // below s.size().
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = b(0);
    // The high bits of the first byte give the length; a continuation byte or 0xF8 and above gives
    // 0.
    std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return 0;
    cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    // Each further byte must start with the bits 10 and adds six bits: C3 A9 starts as 3 and
    // becomes (3 << 6) | 0x29 = 0xE9.
    for (std::size_t k = 1; k < len; ++k) {
        if ((b(k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    // The smallest code point that needs each length, indexed by length. It refuses overlong
    // forms: C0 80 decodes to 0, below the 0x80 a two-byte sequence must reach. Surrogates and
    // values past U+10FFFF are refused as well.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// Accepts 1 to max bytes of visible ASCII, 0x21 to 0x7E, so no spaces, control characters or line
// breaks.
bool idText(const std::string& s, std::size_t max) {
    if (s.empty() || s.size() > max) return false;
    for (unsigned char c : s)
        if (c <= 0x20 || c >= 0x7F) return false;
    return true;
}

// Takes whole JSON numbers only; 5.0 is a floating-point value to the library and gives nullopt.
// hi must not be negative, as it is cast to unsigned.
std::optional<std::int64_t> integerIn(const json& j, std::int64_t lo, std::int64_t hi) {
    if (!j.is_number_integer()) return std::nullopt;
    // Tested before the signed read, where a number above the int64 range would wrap to a negative
    // one.
    if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(hi)) return std::nullopt;
    const std::int64_t v = j.get<std::int64_t>();
    if (v < lo || v > hi) return std::nullopt;
    return v;
}

} // namespace

const json& field(const json& j, const char* key) {
    // A static null gives the missing case something to refer to. A member found is returned by
    // reference into j, so j must outlive its use.
    static const json none;
    if (!j.is_object()) return none;
    auto it = j.find(key);
    return it == j.end() ? none : *it;
}

std::string printable(std::string_view text, std::size_t maxCodePoints) {
    std::string out;
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size();) {
        // Tested only while text remains, so a text of exactly maxCodePoints gets no cut mark.
        if (count == maxCodePoints) {
            out += "\xE2\x80\xA6"; // …
            break;
        }
        char32_t cp = 0;
        const std::size_t len = decode(text, i, cp);
        if (len == 0) {
            out += "\xEF\xBF\xBD"; // U+FFFD
            // Only one byte is skipped, so a valid character right after a broken one is still
            // found. Each bad byte counts as one code point.
            ++i;
        } else if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
            if (cp == '\n') out += "\\n";
            else if (cp == '\r') out += "\\r";
            else if (cp == '\t') out += "\\t";
            else {
                // Code points here are at most 0x9F, so four characters and the null fit. An
                // escape counts as one towards the limit although it is longer.
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(cp));
                out += buf;
            }
            i += len;
        } else {
            out.append(text.substr(i, len));
            i += len;
        }
        ++count;
    }
    return out;
}

json parseAnswer(const std::string& body) {
    try {
        return parseJsonText("answer", body);
    } catch (const DataError&) {
        return nullptr;
    }
}

std::optional<Player> playerAnswer(const json& body, bool withToken) {
    const json& id = field(body, "player");
    // The id is refused when out of shape, since cutting it would name another player; the name is
    // only for show and is cut and escaped instead.
    const json& name = field(body, "name");
    if (!id.is_string() || !name.is_string() || !idText(id.get_ref<const std::string&>(), kMaxIdBytes))
        return std::nullopt;
    Player p;
    p.id = id.get<std::string>();
    p.name = printable(name.get_ref<const std::string&>(), kMaxNameCodePoints);
    if (withToken) {
        const json& token = field(body, "token");
        if (!token.is_string() || !idText(token.get_ref<const std::string&>(), kMaxTokenBytes)) return std::nullopt;
        p.token = token.get<std::string>();
    }
    return p;
}

std::optional<std::int64_t> bestAnswer(const json& body) { return integerIn(field(body, "best"), 0, kMaxScore); }

std::optional<double> progressAnswer(const json& body) {
    const json& p = field(body, "progress");
    if (!p.is_number()) return std::nullopt;
    const double v = p.get<double>();
    // NaN would pass both comparisons below unclamped, so it is refused first.
    if (!std::isfinite(v)) return std::nullopt;
    return v < 0 ? 0 : v > 100 ? 100 : v;
}

// Rank 3, name Ann and score 120 give "3. Ann  120". The raw player id is returned for comparison
// with the caller's own and is not put in the line.
std::optional<BoardEntry> boardEntry(const json& e, const std::string& me) {
    const auto rank = integerIn(field(e, "rank"), 1, kMaxRank);
    const auto score = integerIn(field(e, "score"), 0, kMaxScore);
    const json& player = field(e, "player");
    const json& name = field(e, "name");
    if (!rank || !score || !player.is_string() || !name.is_string()) return std::nullopt;
    BoardEntry out;
    out.player = player.get<std::string>();
    out.line = std::to_string(*rank) + ". " + printable(name.get_ref<const std::string&>(), kMaxNameCodePoints) + "  " +
               std::to_string(*score);
    // An empty me marks nobody, even if an entry carries an empty id.
    if (!me.empty() && out.player == me) out.line += "  (you)";
    return out;
}

std::optional<std::vector<BoardEntry>> boardEntries(const json& body, const std::string& me) {
    const json& list = field(body, "entries");
    if (!list.is_array()) return std::nullopt;
    std::vector<BoardEntry> out;
    for (const json& e : list) {
        // Entries out of shape are dropped without counting, so the limit applies to the good
        // ones.
        if (out.size() == kMaxListEntries) break;
        if (auto entry = boardEntry(e, me)) out.push_back(std::move(*entry));
    }
    return out;
}

std::string placeText(const json& body) {
    const auto rank = integerIn(field(body, "rank"), 1, kMaxRank);
    const auto score = integerIn(field(body, "score"), 0, kMaxScore);
    if (!rank || !score) return "-";
    return "#" + std::to_string(*rank) + "  " + std::to_string(*score);
}

} // namespace tw::online
