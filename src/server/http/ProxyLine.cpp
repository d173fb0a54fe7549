/*
 * Splits the line at single spaces, then checks each field strictly for its place. A line with any
 * bad field is refused whole.
 */
#include "server/http/ProxyLine.h"

#include <arpa/inet.h>
#include <charconv>
#include <vector>

namespace tw::server::http {

namespace {

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    // Stops at seven fields, one more than a full line has, so extra ones still show in the count.
    // Two spaces in a row give an empty field, which fails its check.
    while (at <= line.size() && out.size() < 7) {
        const std::size_t space = line.find(' ', at);
        out.push_back(line.substr(at, space == std::string_view::npos ? std::string_view::npos : space - at));
        if (space == std::string_view::npos) break;
        at = space + 1;
    }
    return out;
}

bool isAddress(std::string_view text, int family) {
    // inet_pton needs a terminated string, which a view does not promise.
    const std::string s(text);
    unsigned char buf[16];
    return ::inet_pton(family, s.c_str(), buf) == 1;
}

bool isPort(std::string_view text) {
    unsigned port = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    // The whole text must be digits: "8080" passes, while "0", "080", "80x" and "65536" do not.
    return ec == std::errc() && end == text.data() + text.size() && !text.empty() && text[0] != '0' && port <= 65535;
}

} // namespace

std::optional<ProxyLine> parseProxyLine(std::string_view line) {
    // The 2 stands for the "\r\n" already taken off, so 105 characters still pass.
    if (line.size() + 2 > kProxyLineMax) return std::nullopt;
    const std::vector<std::string_view> f = fields(line);
    if (f.size() < 2 || f[0] != "PROXY") return std::nullopt;
    // Whatever follows UNKNOWN is ignored.
    if (f[1] == "UNKNOWN") return ProxyLine{};
    const int family = f[1] == "TCP4" ? AF_INET : f[1] == "TCP6" ? AF_INET6 : -1;
    if (family < 0 || f.size() != 6 || !isAddress(f[2], family) || !isAddress(f[3], family) || !isPort(f[4]) ||
        !isPort(f[5]))
        return std::nullopt;
    return ProxyLine{std::string(f[2])};
}

} // namespace tw::server::http
