/*
 * Checks which addresses the opener hands to its launcher and what it logs when it refuses one or
 * the launcher fails. The launcher is a function supplied by the test, so no real program starts.
 * Each request is also recorded with the services, whether or not it was opened.
 */
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/services/LocalAddressOpener.h"

using namespace tw;

TEST(LocalAddressOpener, OpensOnlyHttpHttpsAndTheStoreScheme) {
    struct Case {
        std::string address;
        bool opened;
        std::string logLine; // empty: nothing logged
    };
    // The scheme is compared without regard to case, and an address without one is refused like an
    // unknown scheme. For control characters the message leaves the address out, so a line break
    // in it cannot split the log line.
    const std::vector<Case> cases = {
        {"https://play.example.org/store/apps/details?id=org.tumbleway.game", true, ""},
        {"http://example.org/", true, ""},
        {"market://details?id=org.tumbleway.game", true, ""},
        {"MARKET://details?id=x", true, ""},
        {"file:///etc/passwd", false,
         "services: refused to open 'file:///etc/passwd': scheme 'file' is not one of http, https, market"},
        {"javascript:alert(1)", false,
         "services: refused to open 'javascript:alert(1)': scheme 'javascript' is not one of http, https, market"},
        {"details?id=x", false,
         "services: refused to open 'details?id=x': scheme '' is not one of http, https, market"},
        {"", false, "services: refused to open '': scheme '' is not one of http, https, market"},
        {"https://example.org/\n--flag", false, "services: refused to open an address with control characters"},
    };
    for (const auto& c : cases) {
        // Fresh objects for each case, so the counts and the last log line belong to this address
        // alone.
        Services services;
        Log log;
        log.setEcho(false);
        std::vector<std::string> launched;
        // The launcher's return value is its error text, and an empty one means success.
        LocalAddressOpener opener(services, log, {"http", "https", "market"}, [&](const std::string& a) {
            launched.push_back(a);
            return std::string();
        });
        opener.open(c.address);
        EXPECT_EQ(launched.size(), c.opened ? 1u : 0u) << c.address;
        EXPECT_EQ(log.lines().empty() ? "" : log.lines().back().text, c.logLine) << c.address;
        EXPECT_EQ(services.takeCalls(), std::vector<std::string>{"open " + c.address});
    }
}

TEST(LocalAddressOpener, HeadlessOnlyRecordsAndAFailingHandlerIsLogged) {
    Services services;
    Log log;
    log.setEcho(false);
    // Without a launcher there is nothing to start, and that is not logged as an error.
    LocalAddressOpener headless(services, log, {"http", "https"}, nullptr);
    headless.open("https://example.org/");
    EXPECT_TRUE(log.lines().empty());
    LocalAddressOpener failing(services, log, {"https"}, [](const std::string&) { return std::string("no handler"); });
    failing.open("https://example.org/");
    // Both openers share this log, so the single line must come from the failing one.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "services: cannot open 'https://example.org/': no handler");
}
