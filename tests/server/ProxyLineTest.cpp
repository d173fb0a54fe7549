// The balancer's PROXY line: the client it names, or nothing for a line that is not well formed.
#include <gtest/gtest.h>

#include "server/http/ProxyLine.h"

using tw::server::http::parseProxyLine;

TEST(ServerProxyLine, NamesTheClientOrRefusesTheLine) {
    const struct {
        const char* line;
        const char* source; // nullptr: refused
    } cases[] = {
        {"PROXY TCP4 198.51.100.7 127.0.0.1 40312 8787", "198.51.100.7"},
        {"PROXY TCP6 2001:db8::1 ::1 40312 8787", "2001:db8::1"},
        {"PROXY UNKNOWN", ""},
        {"PROXY UNKNOWN ffff::1 ::1 1 2", ""},
        {"PROXY TCP4 198.51.100.7 127.0.0.1 40312", nullptr},        // a field short
        {"PROXY TCP4 198.51.100.7 127.0.0.1 40312 8787 9", nullptr}, // one too many
        {"PROXY TCP4 2001:db8::1 127.0.0.1 40312 8787", nullptr},    // not the family named
        {"PROXY TCP4 198.51.100.300 127.0.0.1 40312 8787", nullptr}, // not an address
        {"PROXY TCP4 198.51.100.7 127.0.0.1 65536 8787", nullptr},   // not a port
        {"PROXY TCP4 198.51.100.7 127.0.0.1 040312 8787", nullptr},  // a leading zero
        {"PROXY TCP4 198.51.100.7 127.0.0.1 -1 8787", nullptr},      // a sign
        {"PROXY TCP4  198.51.100.7 127.0.0.1 40312 8787", nullptr},  // two spaces
        {"proxy TCP4 198.51.100.7 127.0.0.1 40312 8787", nullptr},   // case
        {"PROXY UDP4 198.51.100.7 127.0.0.1 40312 8787", nullptr},   // not TCP
        {"GET / HTTP/1.1", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const auto got = parseProxyLine(c.line);
        ASSERT_EQ(got.has_value(), c.source != nullptr) << c.line;
        if (got) {
            EXPECT_EQ(got->source, c.source) << c.line;
        }
    }
    // The longest line the balancer may send is 107 bytes with its "\r\n".
    const std::string longest = "PROXY TCP6 " + std::string("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff") + " " +
                                "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff" + " 65535 65535";
    EXPECT_TRUE(parseProxyLine(longest));
    EXPECT_FALSE(parseProxyLine("PROXY UNKNOWN " + std::string(100, 'x')));
}
