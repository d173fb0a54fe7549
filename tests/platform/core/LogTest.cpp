/*
 * Checks that the echo filter decides what reaches stderr and nothing else. Each case writes one
 * plain line and one warning, compares the captured stderr text exactly, then finds both lines in
 * the log with only the warning marked as a problem.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Log.h"

using namespace tw;

// A window that is not verbose prints only the problems; the log keeps every line whatever is printed.
TEST(Log, TheTerminalGetsTheProblemsOnlyWhileTheLogKeepsEveryLine) {
    const struct {
        const char* name;
        bool problemsOnly;
        std::string printed;
    } cases[] = {
        {"headless or verbose", false, "Authentication successful\nstore: cannot commit 1 key\n"},
        {"a window", true, "store: cannot commit 1 key\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        log.setEchoProblemsOnly(c.problemsOnly);
        ::testing::internal::CaptureStderr();
        log.write("Authentication successful");
        log.warn("store: cannot commit 1 key");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.printed);
        // Ends the test when the count is wrong, because the indexing below relies on two lines.
        ASSERT_EQ(log.lines().size(), 2u);
        EXPECT_EQ(log.lines()[0].text, "Authentication successful");
        EXPECT_FALSE(log.lines()[0].problem);
        EXPECT_TRUE(log.lines()[1].problem);
    }
}
