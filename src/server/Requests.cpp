/*
 * Turns what a client sent into checked C++ values. A JSON body goes through parseBody, and the
 * check functions then each take one field from the resulting object; parseCredentials and
 * checkRange do the same for the Authorization header and a query parameter. A failed check leaves
 * by throwing ApiError, so a value that is returned has passed its rule. Names are walked by the
 * same UTF-8 decoder that isValidUtf8 uses.
 */
#include "server/Requests.h"

#include <charconv>
#include <limits>

namespace tw::server {

namespace {

// Decodes one UTF-8 sequence at s[i]; returns the code point and advances i, or -1 for a bad sequence.
long nextCodePoint(std::string_view s, std::size_t& i) {
    // The caller has to keep i below s.size(). On -1 i stays where it was, so a loop has to stop
    // there or it would never end.
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    long cp = 0;
    // The smallest code point that needs this many bytes. It catches overlong forms: C0 80 decodes
    // to 0, which is below 0x80.
    long min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
        min = 0x10000;
    } else return -1;
    // i + extra is the index of the last byte needed. E2 82 at the end of the text needs index 2
    // of a size of 2, so it is refused before reading past the end.
    if (i + static_cast<std::size_t>(extra) >= s.size()) return -1;
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) return -1;
        // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Surrogates and values past the end of Unicode are refused too, as F4 90 80 80, which gives
    // 0x110000.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

// Besides the control ranges this counts U+2028 and U+2029, the line and paragraph separators,
// which would break a name over lines.
bool isControl(long cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029; }

} // namespace

// Upper case is refused, so an id has a single spelling and cannot name two different keys.
bool isHexId(std::string_view s, std::size_t length) {
    if (s.size() != length) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// nextCodePoint moves i on, hence no step in the loop. An empty text is valid.
bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();)
        if (nextCodePoint(s, i) < 0) return false;
    return true;
}

nlohmann::json parseBody(std::string_view body, std::size_t limit) {
    if (body.size() > limit)
        throw ApiError(413, "body of " + std::to_string(body.size()) + " bytes is over this route's limit of " +
                                std::to_string(limit));
    // With false as the last argument the parser does not throw on bad JSON but answers a
    // discarded value, which the next line tests.
    nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
    if (j.is_discarded()) throw ApiError(400, "body is not valid JSON");
    if (!j.is_object()) throw ApiError(400, "body must be a JSON object");
    return j;
}

Credentials parseCredentials(std::string_view authorization) {
    if (authorization.empty()) throw ApiError(401, "missing token");
    constexpr std::string_view kBearer = "Bearer ";
    // substr cuts at the end of a short header, so "Bea" simply fails the comparison.
    if (authorization.substr(0, kBearer.size()) != kBearer) throw ApiError(401, "invalid token");
    const std::string_view token = authorization.substr(kBearer.size());
    // Splits at the first dot; a second one would end up in the secret and fail the hex test
    // below.
    const auto dot = token.find('.');
    if (dot == std::string_view::npos) throw ApiError(401, "invalid token");
    Credentials c{std::string(token.substr(0, dot)), std::string(token.substr(dot + 1))};
    if (!isHexId(c.player, 32) || !isHexId(c.secret, 64)) throw ApiError(401, "invalid token");
    return c;
}

std::string checkName(const nlohmann::json& body) {
    auto it = body.find("name");
    if (it == body.end() || !it->is_string()) throw ApiError(400, "'name' must be a text");
    const std::string name = it->get<std::string>();
    std::size_t count = 0;
    bool visible = false;
    for (std::size_t i = 0; i < name.size();) {
        const long cp = nextCodePoint(name, i);
        if (cp < 0) throw ApiError(400, "'name' is not valid UTF-8");
        if (isControl(cp)) throw ApiError(400, "'name' holds a control character");
        // Only the plain space does not count as visible. Spaces around a name are kept: " a "
        // passes and is returned as it is.
        if (cp != ' ') visible = true;
        // Counts code points and not bytes, so 24 letters of two bytes each still fit the limit.
        ++count;
    }
    if (count == 0 || !visible) throw ApiError(400, "'name' is empty");
    if (count > kMaxNameLength)
        throw ApiError(400, "'name' is longer than " + std::to_string(kMaxNameLength) + " characters");
    return name;
}

std::int64_t checkScore(const nlohmann::json& body) {
    auto it = body.find("score");
    if (it == body.end()) throw ApiError(400, "'score' is missing");
    // The parser holds whole numbers without a minus sign as unsigned, so 9223372036854775808
    // arrives here intact and has to be refused before the cast would make it negative.
    if (it->is_number_unsigned()) {
        const auto u = it->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw ApiError(400, "'score' is out of the signed 64-bit range");
        return static_cast<std::int64_t>(u);
    }
    if (it->is_number_integer()) return it->get<std::int64_t>();
    // Whole numbers too large for 64 bits are parsed as floats and end here, as does 1.0.
    if (it->is_number_float()) throw ApiError(400, "'score' must be a whole number in the signed 64-bit range");
    throw ApiError(400, "'score' must be an integer");
}

double checkProgress(const nlohmann::json& body) {
    auto it = body.find("progress");
    if (it == body.end() || !it->is_number()) throw ApiError(400, "'progress' must be a number");
    const double p = it->get<double>();
    // Written as a negated range so that NaN, for which both comparisons are false, is refused as
    // well. Both 0 and 100 pass.
    if (!(p >= 0 && p <= 100)) throw ApiError(400, "'progress' must be from 0 to 100");
    return p;
}

std::string checkReplayText(const nlohmann::json& body) {
    auto it = body.find("replay");
    // A null counts as absent, and an empty text gives the same answer, so the caller cannot tell
    // the three apart.
    if (it == body.end() || it->is_null()) return {};
    if (!it->is_string()) throw ApiError(400, "'replay' must be a text");
    return it->get<std::string>();
}

nlohmann::json checkStart(const nlohmann::json& body) {
    nlohmann::json out = nlohmann::json::object();
    auto it = body.find("start");
    if (it == body.end() || it->is_null()) return out;
    if (!it->is_object()) throw ApiError(400, "'start' must be an object");
    if (it->size() > 64) throw ApiError(400, "'start' holds too many values");
    for (const auto& [key, value] : it->items()) {
        if (key.empty() || key.size() > 64) throw ApiError(400, "'start' has a bad key");
        if (value.is_string()) {
            if (value.get_ref<const std::string&>().size() > 64) throw ApiError(400, "'start." + key + "' is too long");
        } else if (value.is_number_integer()) {
            // Unsigned values need their own comparison: read as signed, 18446744073709551615
            // would turn into -1 and seem to fit.
            const bool fits = value.is_number_unsigned() ? value.get<std::uint64_t>() <= 2147483647u
                                                         : value.get<std::int64_t>() >= -2147483648LL &&
                                                               value.get<std::int64_t>() <= 2147483647LL;
            if (!fits) throw ApiError(400, "'start." + key + "' is out of the signed 32-bit range");
        } else {
            throw ApiError(400, "'start." + key + "' must be an integer or a text");
        }
        // Reached only after the key and value have passed, so the answer holds checked entries
        // alone.
        out[key] = value;
    }
    return out;
}

// The whole text has to be the number: "", "10x", "+5" and values too large for an int are refused
// like those outside the range. The fallback is returned as given, without a range check.
int checkRange(const std::optional<std::string>& text, const char* name, int low, int high, int fallback) {
    if (!text) return fallback;
    int v = 0;
    const char* b = text->data();
    const char* e = b + text->size();
    auto [p, ec] = std::from_chars(b, e, v);
    if (text->empty() || ec != std::errc() || p != e || v < low || v > high)
        throw ApiError(400, std::string("'") + name + "' must be a whole number from " + std::to_string(low) + " to " +
                                std::to_string(high));
    return v;
}

} // namespace tw::server
