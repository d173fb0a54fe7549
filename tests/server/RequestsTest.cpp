/*
 * Runs the request checks of server/Requests.h over one table of inputs, each with the HTTP status
 * its refusal must carry. A row wraps its call in a lambda, statusOf turns the outcome into a
 * number, and the loop at the end compares that with the row's. Rows about values that are read
 * also check the result, with an EXPECT inside the lambda. No server or Redis is started, and rows
 * share nothing but two constant strings.
 */
#include <gtest/gtest.h>

#include <functional>

#include "server/Requests.h"

using namespace tw::server;
using nlohmann::json;

namespace {

// Runs a check; answers the status it refused with (0 when it passed).
int statusOf(const std::function<void()>& check) {
    // Only ApiError is turned into a status. Any other exception leaves this function and ends the
    // test at that row, so the rows after it do not run.
    try {
        check();
        return 0;
    } catch (const ApiError& e) {
        // Asked of every refusal, whatever status its row expects: a check refuses with a client
        // error and says why.
        EXPECT_GE(e.status(), 400);
        EXPECT_LT(e.status(), 500);
        EXPECT_FALSE(std::string(e.what()).empty());
        return e.status();
    }
}

struct Case {
    const char* what;
    // Rows written with [&] refer to the test's local player and secret, so a Case must not
    // outlive them.
    std::function<void()> check;
    int status;
};

} // namespace

TEST(ServerRequests, EveryCheckAnswersItsStatus) {
    // The lengths of the one token that passes, joined by a dot. The rows around it break one
    // thing at a time: secret.substr(1), for example, leaves 63 digits instead of 64.
    const std::string player(32, 'a'), secret(64, 'b');
    const Case cases[] = {
        {"a JSON object", [] { parseBody(R"({"name":"x"})", kSmallBody); }, 0},
        {"malformed JSON", [] { parseBody(R"({"name":)", kSmallBody); }, 400},
        {"an array, not an object", [] { parseBody("[1,2]", kSmallBody); }, 400},
        {"empty body", [] { parseBody("", kSmallBody); }, 400},
        {"body one byte over", [] { parseBody(std::string(kSmallBody + 1, ' '), kSmallBody); }, 413},
        {"body at the limit", [] { parseBody("{}" + std::string(kSmallBody - 2, ' '), kSmallBody); }, 0},
        {"no token", [] { parseCredentials(""); }, 401},
        {"well-formed token", [&] { parseCredentials("Bearer " + player + "." + secret); }, 0},
        {"not Bearer", [&] { parseCredentials("Basic " + player + "." + secret); }, 401},
        {"no dot", [&] { parseCredentials("Bearer " + player + secret); }, 401},
        {"short secret", [&] { parseCredentials("Bearer " + player + "." + secret.substr(1)); }, 401},
        {"upper-case hex", [&] { parseCredentials("Bearer " + std::string(32, 'A') + "." + secret); }, 401},
        {"name",
         [] {
             // nlohmann reads a braced list of pairs that each start with a string as an object,
             // so this is {"name":"Ann"} and not an array.
             checkName(json{{"name", "Ann"}});
         },
         0},
        {"name of 24 characters",
         [] {
             checkName(json{{"name", std::string(24, 'x')}});
         },
         0},
        {"name of 25 characters",
         [] {
             checkName(json{{"name", std::string(25, 'x')}});
         },
         400},
        {"24 two-byte characters",
         [] {
             std::string s;
             // Each pass adds one character of two bytes. The name ends at 48 bytes and still
             // passes, so the limit of 24 counts characters, not bytes.
             for (int i = 0; i < 24; ++i) s += "\xC3\xA9";
             checkName(json{{"name", s}});
         },
         0},
        {"empty name",
         [] {
             checkName(json{{"name", ""}});
         },
         400},
        {"only spaces",
         [] {
             checkName(json{{"name", "   "}});
         },
         400},
        {"a newline",
         [] {
             checkName(json{{"name", "a\nb"}});
         },
         400},
        {"DEL",
         [] {
             checkName(json{{"name", "a\x7f"}});
         },
         400},
        {"a C1 control",
         [] {
             // U+0085 in UTF-8. Both of its bytes lie above 0x7F, so a check that looked only for
             // bytes below 0x20 and DEL would let it through.
             checkName(json{{"name", "a\xC2\x85"}});
         },
         400},
        {"name not a text",
         [] {
             checkName(json{{"name", 7}});
         },
         400},
        {"no name", [] { checkName(json::object()); }, 400},
        {"score",
         [] {
             // A wrong value fails this EXPECT but throws nothing, so the row's status still
             // compares as 0 and the failure is reported here, without the row's name.
             EXPECT_EQ(checkScore(json{{"score", 42}}), 42);
         },
         0},
        {"negative score",
         [] {
             // The sign is no concern of this check. Posting a run with a negative score is
             // refused elsewhere, with a 400.
             EXPECT_EQ(checkScore(json{{"score", -5}}), -5);
         },
         0},
        {"largest score", [] { EXPECT_EQ(checkScore(json::parse(R"({"score":9223372036854775807})")), INT64_MAX); }, 0},
        {"smallest score", [] { EXPECT_EQ(checkScore(json::parse(R"({"score":-9223372036854775808})")), INT64_MIN); },
         0},
        {"score past 64 bits", [] { checkScore(json::parse(R"({"score":9223372036854775808})")); }, 400},
        {"score with a fraction",
         [] {
             checkScore(json{{"score", 1.5}});
         },
         400},
        {"score as text",
         [] {
             checkScore(json{{"score", "12"}});
         },
         400},
        {"no score", [] { checkScore(json::object()); }, 400},
        {"progress 100",
         [] {
             // The upper bound itself is allowed; 100.5 in the next row is not.
             checkProgress(json{{"progress", 100.0}});
         },
         0},
        {"progress over 100",
         [] {
             checkProgress(json{{"progress", 100.5}});
         },
         400},
        {"negative progress",
         [] {
             checkProgress(json{{"progress", -1}});
         },
         400},
        {"progress as text",
         [] {
             checkProgress(json{{"progress", "100"}});
         },
         400},
        {"replay as a number",
         [] {
             checkReplayText(json{{"replay", 3}});
         },
         400},
        {"start values",
         [] {
             // Start values may be whole numbers or texts, mixed in one object. The rows below
             // refuse a fraction and a number too large.
             checkStart(json{{"start", {{"gold", 5}, {"Music", "off"}}}});
         },
         0},
        {"start not an object",
         [] {
             checkStart(json{{"start", 5}});
         },
         400},
        {"start past 32 bits",
         [] {
             // 2^32, one more than even an unsigned 32-bit number holds, so it must be refused and
             // not cut down to 0.
             checkStart(json{{"start", {{"gold", 4294967296LL}}}});
         },
         400},
        {"start of another kind",
         [] {
             checkStart(json{{"start", {{"gold", 1.5}}}});
         },
         400},
        {"limit", [] { EXPECT_EQ(checkRange(std::string("10"), "limit", 1, 100, 5), 10); }, 0},
        {"limit absent", [] { EXPECT_EQ(checkRange(std::nullopt, "limit", 1, 100, 5), 5); }, 0},
        {"limit 0", [] { checkRange(std::string("0"), "limit", 1, 100, 5); }, 400},
        {"limit 101", [] { checkRange(std::string("101"), "limit", 1, 100, 5); }, 400},
        {"limit with text after", [] { checkRange(std::string("10abc"), "limit", 1, 100, 5); }, 400},
        {"limit empty", [] { checkRange(std::string(""), "limit", 1, 100, 5); }, 400},
        {"limit huge", [] { checkRange(std::string("99999999999999999999"), "limit", 1, 100, 5); }, 400},
    };
    for (const auto& c : cases) EXPECT_EQ(statusOf(c.check), c.status) << c.what;
}
