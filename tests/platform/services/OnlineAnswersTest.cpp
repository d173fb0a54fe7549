// What a hostile server can send does not reach the screen, the log or the game unchecked.
#include <gtest/gtest.h>

#include <string>

#include "platform/services/OnlineAnswers.h"
#include "platform/services/ServiceUrl.h"

using namespace tw;
using nlohmann::json;

namespace {

// Each case gives a raw text, the greatest length and the text expected. Carriage return, line
// feed and tab get their short escapes, other control characters become \x and two capital hex
// digits, and each byte that is not valid UTF-8 becomes one replacement character.
TEST(OnlineAnswers, TextsReachALogLineOrTheScreenEscapedValidAndCut) {
    const struct {
        std::string in;
        std::size_t max;
        std::string out;
    } cases[] = {
        {"Ann", 24, "Ann"},
        {"line\r\nstore: forged", 100, "line\\r\\nstore: forged"},
        {"\x1b]0;title\x07\x1b[2J", 100, "\\x1B]0;title\\x07\\x1B[2J"},
        {"tab\there\x7f", 100, "tab\\there\\x7F"},
        {"\xC2\x9B"
         "31m",
         100, "\\x9B31m"},                                                                 // C1 control, as UTF-8
        {"bad \xFF\xC0\x80 bytes", 100, "bad \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD bytes"}, // not UTF-8, overlong
        {"\xED\xA0\x80", 10, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                      // a surrogate
        {"Zoë 🏃 Ünïcödé", 24, "Zoë 🏃 Ünïcödé"},
        {std::string(100 << 20, 'x'), 24, std::string(24, 'x') + "…"},
        {"ЖЖЖЖЖ", 3, "ЖЖЖ…"},
    };
    // The length counts characters and not bytes, and the ellipsis comes on top of it: five
    // Cyrillic letters with a limit of 3 give three letters, six bytes, and then the ellipsis.
    for (const auto& c : cases) {
        // One input is 100 MiB long, so the trace shows only its first 40 bytes.
        SCOPED_TRACE(c.in.substr(0, 40));
        EXPECT_EQ(online::printable(c.in, c.max), c.out);
    }
}

// The flag tells whether a token is required. A name that is too long is only cut, while an id or
// a token out of shape refuses the whole answer, as a shortened one would stand for something
// else.
TEST(OnlineAnswers, PlayersAreReadOnlyInShape) {
    const std::string longName(100000, 'n');
    // The name is 100,000 letters and a line break. The cut comes after 24 letters, so the break
    // is gone as well.
    const auto ok = online::playerAnswer(json{{"player", "p-1"}, {"name", longName + "\n"}, {"token", "t.1"}}, true);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->name, std::string(24, 'n') + "…");
    EXPECT_EQ(ok->token, "t.1");
    // Each entry breaks one rule: a space or a line break in the id, an id of 200 characters, a
    // name that is a number, a line break in the token, no token, and two values that are not
    // objects.
    const json refused[] = {
        json{{"player", "p 1"}, {"name", "a"}, {"token", "t"}},
        json{{"player", "p\n1"}, {"name", "a"}, {"token", "t"}},
        json{{"player", std::string(200, 'p')}, {"name", "a"}, {"token", "t"}},
        json{{"player", "p"}, {"name", 5}, {"token", "t"}},
        json{{"player", "p"}, {"name", "a"}, {"token", "t\r\nX-Evil: 1"}},
        json{{"player", "p"}, {"name", "a"}},
        json::array(),
        nullptr,
    };
    for (const json& j : refused) EXPECT_FALSE(online::playerAnswer(j, true)) << j.dump();
    EXPECT_TRUE(online::playerAnswer(json{{"player", "p"}, {"name", "a"}}, false));
}

// The two readers treat the range differently: a best outside it is refused, while a progress
// outside it is moved to the nearest end, so 1e308 gives 100 and -3 gives 0. A value that is not a
// number is refused by both.
TEST(OnlineAnswers, NumbersAreKeptOnlyInTheirRanges) {
    EXPECT_EQ(online::bestAnswer(json{{"best", 1234}}), 1234);
    EXPECT_EQ(online::bestAnswer(json{{"best", 0}}), 0);
    EXPECT_EQ(online::bestAnswer(json{{"best", 2147483647}}), 2147483647);
    // A best is a whole number from 0 to 2147483647. The list goes one past each end, beyond what
    // a signed 64-bit number holds, and on to a fraction, a string and null.
    for (const json& best : {json(9223372036854775807LL), json(18446744073709551615ULL), json(-1), json(2147483648LL),
                             json(1.5), json("12"), json(nullptr)})
        EXPECT_FALSE(online::bestAnswer(json{{"best", best}})) << best.dump();
    EXPECT_EQ(online::progressAnswer(json{{"progress", 55.5}}), 55.5);
    EXPECT_EQ(online::progressAnswer(json{{"progress", 1e308}}), 100);
    EXPECT_EQ(online::progressAnswer(json{{"progress", -3}}), 0);
    EXPECT_FALSE(online::progressAnswer(json{{"progress", "100"}}));
}

TEST(OnlineAnswers, BoardsKeepAtMostAHundredEntriesInShape) {
    json entries = json::array();
    for (int i = 1; i <= 10000; ++i)
        entries.push_back({{"rank", i}, {"player", "p" + std::to_string(i)}, {"name", "N\x1b"}, {"score", 10000 - i}});
    // Both malformed entries go in front of the good ones. They must be skipped without using up a
    // place, so the board still starts with p1, whose score is 10000 - 1 = 9999.
    entries.insert(entries.begin(), json{{"rank", "1"}, {"player", "x"}, {"name", "bad rank"}, {"score", 5}});
    entries.insert(entries.begin(), json{{"rank", 1}, {"player", "x"}, {"name", "bad score"}, {"score", -5}});
    // The second argument is the player's own id, and the line of that entry gets "(you)" at its
    // end.
    const auto board = online::boardEntries(json{{"entries", entries}}, "p2");
    ASSERT_TRUE(board);
    ASSERT_EQ(board->size(), online::kMaxListEntries);
    EXPECT_EQ(board->front().line, "1. N\\x1B  9999");
    EXPECT_EQ((*board)[1].line, "2. N\\x1B  9998  (you)");
    // A single bad entry is dropped, but a list that is no array leaves no board at all.
    EXPECT_FALSE(online::boardEntries(json{{"entries", "many"}}, "p"));
    EXPECT_EQ(online::placeText(json{{"rank", 3}, {"score", 40}}), "#3  40");
    // Ranks start at 1, so rank 0 means no place and gives a dash, whatever the score.
    EXPECT_EQ(online::placeText(json{{"rank", 0}, {"score", 40}}), "-");
}

TEST(OnlineAnswers, BodiesAreParsedWithTheProjectsLimits) {
    EXPECT_EQ(online::parseAnswer(R"({"best": 3})"), json({{"best", 3}}));
    // Brackets that match but are nested 60,000 deep are refused for their depth. A refused body
    // comes back as null and not as an exception.
    EXPECT_TRUE(online::parseAnswer(std::string(60000, '[') + std::string(60000, ']')).is_null());
    EXPECT_TRUE(online::parseAnswer("{\"name\": \"\xFF\"}").is_null());
    EXPECT_TRUE(online::parseAnswer("not json").is_null());
}

// An accepted address is written back with its port, 80 for http and 443 for https when none was
// given. Everything after the port is refused, even a single slash, and so is a port outside 1 to
// 65535 or written with a sign or a leading zero.
TEST(ServiceUrl, OnlyHttpOrHttpsToAHostAndAPort) {
    const struct {
        const char* in;
        const char* out; // nullptr: refused
    } cases[] = {
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"https://games.example.org", "https://games.example.org:443"},
        {"http://localhost", "http://localhost:80"},
        {"http://[::1]:9000", "http://[::1]:9000"},
        {"http://a-b.c0:65535", "http://a-b.c0:65535"},
        {"ftp://host:21", nullptr},
        {"HTTP://host", nullptr},
        {"host:80", nullptr},
        {"http://", nullptr},
        {"http://host:", nullptr},
        {"http://host:0", nullptr},
        {"http://host:65536", nullptr},
        {"http://host:080", nullptr},
        {"http://host:+80", nullptr},
        {"http://host:80/path", nullptr},
        {"http://host/", nullptr},
        {"http://user@host", nullptr},
        {"http://host?x=1", nullptr},
        {"http://host#x", nullptr},
        {"http://-host", nullptr},
        {"http://host-", nullptr},
        {"http://a..b", nullptr},
        {"http://1.2.3", nullptr},
        {"http://256.1.1.1", nullptr},
        {"http://[::1]x", nullptr},
        {"http://[::1", nullptr},
        {"http://ho st", nullptr},
        {"http://host\r\nX: y", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::string problem;
        const auto url = ServiceUrl::parse(c.in, problem);
        if (c.out) {
            ASSERT_TRUE(url) << problem;
            EXPECT_EQ(url->text(), c.out);
        } else {
            EXPECT_FALSE(url);
            // A refusal has to give its reason, since the caller has nothing else to report.
            EXPECT_FALSE(problem.empty());
        }
    }
    std::string problem;
    EXPECT_FALSE(ServiceUrl::parse("http://" + std::string(20000, 'a') + ":80", problem));
    EXPECT_NE(problem.find("longer than"), std::string::npos);
    // DNS allows at most 63 characters between two dots, so 64 is the first length to be refused.
    EXPECT_FALSE(ServiceUrl::parse("http://" + std::string(64, 'a') + ".com", problem)) << "a label of 64";
}

} // namespace
