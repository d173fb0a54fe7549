/*
 * Checks packing text as gzip and unpacking it under a limit on the size of the result. The
 * unpacked text is present only on success; otherwise overLimit tells output that grew too large
 * from data that is damaged or incomplete, for which an error message is expected.
 */
#include "platform/desktop/Gzip.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Nearly the same two lines each round, so the text packs very well. The last digit is 1 when i is
// a multiple of 7 and the repeat count runs from 0 to 12, so the pattern starts over after 7 × 13
// = 91 rounds.
std::string replayLike(std::size_t lines) {
    std::string out;
    for (std::size_t i = 0; i < lines; ++i)
        out += "frame 0x1.1111111111111p-6 0x0p+0 " + std::string(i % 7 ? "0" : "1") + "\nrepeat " +
               std::to_string(i % 13) + "\n";
    return out;
}

} // namespace

TEST(Gzip, RoundTripsTextAndJoinedMembers) {
    const std::string text = replayLike(20000);
    const std::string packed = tw::gzipText(text);
    EXPECT_LT(packed.size() * 10, text.size()) << "replay text shrinks more than ten-fold";
    const tw::Inflated back = tw::gunzipText(packed, text.size());
    ASSERT_TRUE(back.text) << back.error;
    EXPECT_EQ(*back.text, text);

    // A gzip stream may hold several members one after another, and their texts come out joined.
    const tw::Inflated two = tw::gunzipText(tw::gzipText("ab") + tw::gzipText("cd"), 16);
    ASSERT_TRUE(two.text) << two.error;
    EXPECT_EQ(*two.text, "abcd");
    const tw::Inflated empty = tw::gunzipText(tw::gzipText(""), 16);
    ASSERT_TRUE(empty.text) << empty.error;
    EXPECT_EQ(*empty.text, "");
}

// A bomb: 64 MB of zeros packed into some 64 KB; the limit stops the inflating, not the end of the data.
TEST(Gzip, InflatingStopsJustPastTheLimit) {
    const std::string bomb = tw::gzipText(std::string(64u << 20, '\0'));
    ASSERT_LT(bomb.size(), 100u * 1024);
    for (std::size_t limit : {std::size_t{0}, std::size_t{1000}, std::size_t{1} << 20}) {
        const tw::Inflated r = tw::gunzipText(bomb, limit);
        EXPECT_FALSE(r.text);
        EXPECT_TRUE(r.overLimit);
        // One byte past the limit is enough to know that there is too much, so a limit of 0 makes
        // at most 1 byte.
        EXPECT_LE(r.made, limit + 1) << "limit " << limit;
    }
    const std::string text = replayLike(100);
    EXPECT_TRUE(tw::gunzipText(tw::gzipText(text), text.size()).text) << "exactly the limit is taken";
    EXPECT_TRUE(tw::gunzipText(tw::gzipText(text), text.size() - 1).overLimit);
}

TEST(Gzip, DataThatIsNotWholeGzipIsRefused) {
    const std::string packed = tw::gzipText(replayLike(100));
    // A gzip member ends in 8 bytes, a checksum and the length. With 3 of them cut off, the
    // compressed text is still whole but can no longer be confirmed.
    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        {"nothing", ""},
        {"plain text", "{\"score\": 1}"},
        {"cut short", packed.substr(0, packed.size() / 2)},
        {"trailer cut", packed.substr(0, packed.size() - 3)},
        {"garbage after a member", packed + "xyz"},
    };
    for (const auto& c : cases) {
        // The limit is far above the size of these texts, so a refusal has to come from the data
        // itself.
        const tw::Inflated r = tw::gunzipText(c.data, 1u << 20);
        EXPECT_FALSE(r.text) << c.what;
        EXPECT_FALSE(r.overLimit) << c.what;
        EXPECT_FALSE(r.error.empty()) << c.what;
    }
}
