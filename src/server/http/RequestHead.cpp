/*
 * Turns the text of a request head into a RequestHead, or into a status and reason for the
 * refusal. The request line is checked first, then the headers in one pass that stores each and
 * picks out the few that decide how the body and the connection are handled. The first fault found
 * ends the parse.
 */
#include "server/http/RequestHead.h"

#include <algorithm>
#include <charconv>

namespace tw::server::http {

namespace {

// Refuses controls, space, bytes from 127 up and the separators listed.
bool isToken(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127 || std::string_view("()<>@,;:\\\"/[]?={}").find(c) != std::string_view::npos)
            return false;
    }
    return true;
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Goes through a comma-separated list and compares each item in lowercase, so token must be given
// in lowercase. "Keep-Alive, Upgrade" holds "keep-alive".
bool hasToken(std::string_view list, std::string_view token) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (lower(trim(list.substr(0, comma))) == token) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

} // namespace

// The head comes without its closing empty line: a trailing "\r\n" would be read as an empty
// header and refused. refusal is written only when nothing is returned.
std::optional<RequestHead> parseHead(std::string_view head, const HeadLimits& limits, HeadRefusal& refusal) {
    auto refuse = [&](int status, std::string reason) {
        refusal = {status, std::move(reason)};
        return std::nullopt;
    };
    if (head.size() > limits.bytes)
        return refuse(431, "request head is over " + std::to_string(limits.bytes) + " bytes");
    RequestHead out;
    std::size_t eol = head.find("\r\n");
    const std::string_view line = head.substr(0, eol);
    const std::size_t sp1 = line.find(' ');
    // Without a first space sp2 becomes npos as well, so one test below covers both. Exactly two
    // spaces are accepted.
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
        return refuse(400, "malformed request line");
    const std::string_view method = line.substr(0, sp1);
    const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = line.substr(sp2 + 1);
    if (!isToken(method) || method.size() > 16) return refuse(400, "malformed method");
    // Spaces and control characters are refused; bytes from 128 up pass.
    if (target.empty() || std::any_of(target.begin(), target.end(), [](unsigned char c) { return c < 33 || c == 127; }))
        return refuse(400, "malformed target");
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        if (version.substr(0, 5) != "HTTP/") return refuse(400, "malformed request line");
        return refuse(505, "only HTTP/1.0 and HTTP/1.1 are served");
    }
    out.request.method = std::string(method);
    out.request.target = std::string(target);
    // The version sets the default, which a Connection header may change below.
    out.keepAlive = version == "HTTP/1.1";

    std::optional<std::size_t> length;
    bool chunked = false;
    // eol is the end of the line before; npos means that line was the last, so a head without
    // headers skips the loop.
    while (eol != std::string_view::npos) {
        const std::size_t from = eol + 2;
        eol = head.find("\r\n", from);
        const std::string_view h = head.substr(from, eol == std::string_view::npos ? eol : eol - from);
        // Checked before the header is stored, so exactly limits.headers of them are accepted.
        if (out.request.headers.size() >= limits.headers)
            return refuse(431, "more than " + std::to_string(limits.headers) + " headers");
        const std::size_t colon = h.find(':');
        // The name is not trimmed, so "Host : x" is refused, and so is a continuation line that
        // starts with a space.
        if (colon == std::string_view::npos || !isToken(h.substr(0, colon))) return refuse(400, "malformed header");
        const std::string_view value = trim(h.substr(colon + 1));
        if (std::any_of(value.begin(), value.end(), [](unsigned char c) { return c < 32 && c != '\t'; }))
            return refuse(400, "malformed header");
        std::string name = lower(h.substr(0, colon));
        if (name == "content-length") {
            std::size_t n = 0;
            auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            // The value must be digits to its end and fit size_t. A repeated header passes if it
            // gives the same number: 5 and 5 is accepted, 5 and 6 is not, since the body's end
            // would be in doubt.
            if (value.empty() || ec != std::errc() || p != value.data() + value.size() || (length && *length != n))
                return refuse(400, "malformed Content-Length");
            length = n;
        } else if (name == "transfer-encoding") {
            chunked = true;
        } else if (name == "connection") {
            // Within one header, close wins over keep-alive.
            if (hasToken(value, "close")) out.keepAlive = false;
            else if (hasToken(value, "keep-alive")) out.keepAlive = true;
        } else if (name == "expect") {
            if (lower(value) != "100-continue") return refuse(417, "only 'Expect: 100-continue' is understood");
            out.expectContinue = true;
        }
        out.request.headers.emplace_back(std::move(name), std::string(value));
    }
    // Any Transfer-Encoding is refused, whatever its value and even beside a Content-Length, so
    // the body's length has a single source.
    if (chunked) return refuse(411, "a body must come with Content-Length");
    // Without Content-Length the request has no body.
    out.bodyLength = length.value_or(0);
    return out;
}

} // namespace tw::server::http
