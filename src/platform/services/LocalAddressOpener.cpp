/*
 * Filters addresses by scheme before handing them to a launch function. open() records every
 * request first, then refuses control characters, then compares the scheme with the allowed list.
 * Both sides of that comparison are in lower case: the constructor lowers the list and schemeOf()
 * lowers what it extracts.
 */
#include "platform/services/LocalAddressOpener.h"

#include <algorithm>

#include "platform/core/Log.h"

namespace tw {

namespace {
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Changes ASCII letters only and does not depend on the locale, unlike std::tolower.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
} // namespace

LocalAddressOpener::LocalAddressOpener(Services& services, Log& log, std::vector<std::string> schemes,
                                       std::function<std::string(const std::string&)> launch)
    : services_(services), log_(log), schemes_(std::move(schemes)), launch_(std::move(launch)) {
    for (auto& s : schemes_) std::transform(s.begin(), s.end(), s.begin(), lower);
}

bool LocalAddressOpener::validScheme(const std::string& s) {
    if (s.empty() || !isAlpha(s[0])) return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.'; });
}

// "HTTP:abc" gives "http"; "a b:c" gives an empty string because of the space, as does text with
// no colon.
std::string LocalAddressOpener::schemeOf(const std::string& address) {
    const auto colon = address.find(':');
    if (colon == std::string::npos) return {};
    std::string s = address.substr(0, colon);
    if (!validScheme(s)) return {};
    std::transform(s.begin(), s.end(), s.begin(), lower);
    return s;
}

void LocalAddressOpener::open(const std::string& address) {
    services_.record("open " + address);
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would be
    // negative there and count as control characters.
    const bool control = std::any_of(address.begin(), address.end(),
                                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
    if (control) {
        // The address is left out of this line, so its control characters do not reach the log
        // through it.
        log_.warn("services: refused to open an address with control characters");
        return;
    }
    const std::string scheme = schemeOf(address);
    if (scheme.empty() || std::find(schemes_.begin(), schemes_.end(), scheme) == schemes_.end()) {
        std::string allowed;
        for (const auto& s : schemes_) allowed += (allowed.empty() ? "" : ", ") + s;
        log_.warn("services: refused to open '" + address + "': scheme '" + scheme + "' is not one of " + allowed);
        return;
    }
    if (!launch_) return;
    // launch_ reports failure by returning a message; an empty string means success.
    if (std::string problem = launch_(address); !problem.empty())
        log_.warn("services: cannot open '" + address + "': " + problem);
}

} // namespace tw
