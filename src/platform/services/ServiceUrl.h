#pragma once
// The game-services server's address, checked by our own bounded reader before any library parses it:
// "http://HOST[:PORT]" or "https://HOST[:PORT]", nothing after. HOST is a name of dot-separated labels (letters,
// digits, '-'), a dotted IPv4 address, or an IPv6 address in brackets; PORT 1-65535.
#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct ServiceUrl {
    static constexpr std::size_t kMaxLength = 300;

    std::string scheme; // "http" or "https"
    std::string host;   // as written (an IPv6 address keeps its brackets)
    int port = 0;       // 80 or 443 when none was written

    // The address again, "SCHEME://HOST:PORT".
    std::string text() const;

    // The address, or nullopt with `problem` saying what is wrong.
    static std::optional<ServiceUrl> parse(std::string_view text, std::string& problem);
};

} // namespace tw
