#pragma once
// The line a TCP balancer sends before the client's bytes ("PROXY TCP4 SRC DST SPORT DPORT\r\n"), which
// names the client the balancer took the connection from. Only a trusted balancer's connections start
// with one; anyone else could name any address.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tw::server::http {

// The longest line the balancer may send, "\r\n" included.
constexpr std::size_t kProxyLineMax = 107;

struct ProxyLine {
    std::string source; // the client's address; empty for "PROXY UNKNOWN" (the balancer's own checks)
};

// Parses a line without its "\r\n"; nothing when it is not a well-formed one.
std::optional<ProxyLine> parseProxyLine(std::string_view line);

} // namespace tw::server::http
