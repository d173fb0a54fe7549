/*
 * Splits an address into scheme, host and port, and refuses whatever does not fit, with the reason
 * in `problem`. parse cuts the text at "://", then at the port's colon, and one of three host
 * checkers must accept the whole host piece. A path or a query therefore needs no check of its
 * own: it ends up inside the host or the port and fails there.
 */
#include "platform/services/ServiceUrl.h"

#include <cctype>

namespace tw {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }
bool alnum(char c) { return digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool hex(char c) { return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool ipv4(std::string_view s) {
    int parts = 0;
    while (!s.empty()) {
        std::size_t n = 0;
        int value = 0;
        while (n < s.size() && digit(s[n]) && n < 3) value = value * 10 + (s[n++] - '0');
        // 0, 10 and 255 pass; 256 and 010 do not.
        if (n == 0 || value > 255 || (n > 1 && s[0] == '0')) return false;
        s.remove_prefix(n);
        ++parts;
        if (s.empty()) break;
        // A fourth digit ends up here as well, since the loop above stops after three: 1234 leaves
        // "4", which is no dot.
        if (s[0] != '.' || parts == 4) return false;
        s.remove_prefix(1);
        if (s.empty()) return false;
    }
    return parts == 4;
}

bool hostName(std::string_view s) {
    if (s.empty() || s.size() > 253) return false;
    bool allDigitsAndDots = true;
    std::size_t label = 0;
    // Runs one step past the end so that the last label is checked as if a dot followed. An empty
    // label is caught first, so s[i - 1] is not read at i = 0.
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == '.') {
            if (label == 0 || label > 63 || s[i - 1] == '-') return false;
            label = 0;
            continue;
        }
        const char c = s[i];
        if (!(alnum(c) || c == '-') || (label == 0 && c == '-')) return false;
        allDigitsAndDots = allDigitsAndDots && digit(c);
        ++label;
    }
    return !allDigitsAndDots; // "1.2.3" is no name, and no address either
}

bool ipv6(std::string_view s) {
    // The limit of 47 counts the two brackets.
    if (s.size() < 2 || s.size() > 47 || s.front() != '[' || s.back() != ']') return false;
    s = s.substr(1, s.size() - 2);
    int colons = 0;
    for (char c : s) {
        if (c == ':') ++colons;
        else if (!hex(c) && c != '.') return false;
    }
    // "[::1]" has 2 colons; eight full groups have 7.
    return colons >= 2 && colons <= 7;
}

} // namespace

std::string ServiceUrl::text() const { return scheme + "://" + host + ":" + std::to_string(port); }

std::optional<ServiceUrl> ServiceUrl::parse(std::string_view text, std::string& problem) {
    problem.clear();
    if (text.size() > kMaxLength) {
        problem = "is longer than " + std::to_string(kMaxLength) + " characters";
        return std::nullopt;
    }
    ServiceUrl url;
    const std::size_t colon = text.find("://");
    // Without "://" the scheme is empty and refused below, so colon + 3 is only computed from a
    // real position.
    const std::string_view scheme = text.substr(0, colon == std::string_view::npos ? 0 : colon);
    if (scheme == "http" || scheme == "https") {
        url.scheme = std::string(scheme);
    } else {
        problem = "must start with http:// or https://";
        return std::nullopt;
    }
    std::string_view rest = text.substr(colon + 3);
    std::string_view host = rest, port;
    if (!rest.empty() && rest[0] == '[') {
        const std::size_t close = rest.find(']');
        host = rest.substr(0, close == std::string_view::npos ? rest.size() : close + 1);
        rest.remove_prefix(host.size());
        // An emptied host fails all three checks below, so "[::1]x" gets the host message.
        if (!rest.empty() && rest[0] != ':') host = rest = std::string_view(); // something after the address
        else if (!rest.empty()) port = rest.substr(1);
    } else if (const std::size_t at = rest.find(':'); at != std::string_view::npos) {
        host = rest.substr(0, at);
        port = rest.substr(at + 1);
    }
    if (!(ipv4(host) || hostName(host) || ipv6(host))) {
        problem = "must name a host (a name, an IPv4 address or an IPv6 address in brackets) and nothing after "
                  "it but :PORT";
        return std::nullopt;
    }
    url.host = std::string(host);
    url.port = url.scheme == "https" ? 443 : 80;
    if (text.find(':', colon + 3 + host.size()) != std::string_view::npos) {
        int value = 0;
        // At most five digits keep value within 99999, so it cannot overflow before the range
        // check. Once ok is false it stays false: "80/" stops at the slash and is refused.
        bool ok = !port.empty() && port.size() <= 5 && port[0] != '0';
        for (char c : port) {
            ok = ok && digit(c);
            if (ok) value = value * 10 + (c - '0');
        }
        if (!ok || value < 1 || value > 65535) {
            problem = "has a port that is not a number from 1 to 65535";
            return std::nullopt;
        }
        url.port = value;
    }
    return url;
}

} // namespace tw
