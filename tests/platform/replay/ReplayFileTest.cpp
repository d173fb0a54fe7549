/*
 * Checks the text form of a replay from both ends: what writeReplay puts out must come back
 * unchanged from readReplay, and damaged text must be refused with an exact message. One sample
 * run with awkward values feeds the round-trip test and the test that cuts a run short. The
 * malformed cases mostly build on shared header prefixes, so the line numbers they expect follow
 * from the prefix's length. Bad text surfaces as DataError, while values the writer cannot express
 * surface as std::invalid_argument. The last test covers the scene digest that the header carries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/core/Errors.h"
#include "platform/data/SceneLoader.h"
#include "platform/replay/ReplayFile.h"

using namespace tw;

namespace {

Replay sample() {
    Replay r;
    r.seed = 4294967295u;
    r.platform = "android";
    r.sceneDigest = 0x0123456789abcdefull;
    r.axisNames = {"Horizontal", "Vertical"};
    r.buttonNames = {"Jump", "Fire"};
    // Neither 1/60 nor 1/3 ends in decimal or binary, so seconds written with too few digits would
    // read back as a different double.
    ReplayFrame a{1.0 / 60, {0.1f, -1.0f}, {true, false}, {}, 0};
    a.pointer = {{ReplayPointer::Kind::Down, {400.25f, -0.1f}},
                 {ReplayPointer::Kind::Down, {2, 3}, 2}, // a second finger
                 {ReplayPointer::Kind::Up, {1e-7f, 3e8f}}};
    // The axis value is the smallest float above zero, which a rounding format would turn into 0.
    // The record stands for 1 + 41 = 42 frames.
    ReplayFrame b{1.0 / 3, {std::nextafter(0.0f, 1.0f), 0.0f}, {false, true}, {}, 41};
    r.frames = {a, b};
    r.ticket = "9f2c0d";
    r.player = "41ab";
    // The lowest 32-bit int is spelled as a subtraction because 2147483648 does not fit an int, so
    // its negation would have a wider type. The Music text holds double spaces, quotes, a line
    // break and a two-byte UTF-8 character, all of which must survive in a format of lines and
    // space-separated words.
    r.start = {{"gold", -2147483647 - 1},
               {"Round2", 1},
               {"Music", std::string("off  \"x\"\n\xc3\xa9")},
               {"Pause", std::string()}};
    return r;
}

// Turns a refusal into its message and a successful read into a fixed marker, so one table can
// hold both outcomes. Only DataError is caught; any other exception escapes and fails the test.
std::string errorOf(const std::string& text) {
    try {
        readReplay("run.twr", text);
    } catch (const DataError& e) {
        return e.what();
    }
    return "<no error>";
}

// Built from the constant so that these headers stay acceptable when the physics version changes.
const std::string kPhysics = "physics " + std::to_string(kPhysicsVersion) + "\n";
const std::string kTop = "tumbleway-replay 2\n" + kPhysics + "seed 7\nplatform standalone\nscene 00000000000000ff\n";
const std::string kHead = kTop + "axes Horizontal\nbuttons Jump\n";

} // namespace

TEST(ReplayFile, EveryValueReadsBackBitForBit) {
    const Replay r = sample();
    const Replay back = readReplay("run.twr", writeReplay(r));
    EXPECT_EQ(back.seed, r.seed);
    EXPECT_EQ(back.platform, r.platform);
    EXPECT_EQ(back.sceneDigest, r.sceneDigest);
    EXPECT_EQ(back.axisNames, r.axisNames);
    EXPECT_EQ(back.buttonNames, r.buttonNames);
    // sample() leaves physics unset, so the comparison is with the build's own version.
    EXPECT_EQ(back.physics, kPhysicsVersion);
    EXPECT_EQ(back.ticket, r.ticket);
    EXPECT_EQ(back.player, r.player);
    EXPECT_EQ(back.start, r.start);
    ASSERT_EQ(back.frames.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back.frames[i].seconds, r.frames[i].seconds); // exact, not near
        EXPECT_EQ(back.frames[i].axes, r.frames[i].axes);
        EXPECT_EQ(back.frames[i].buttons, r.frames[i].buttons);
        EXPECT_EQ(back.frames[i].pointer, r.frames[i].pointer);
        EXPECT_EQ(back.frames[i].repeat, r.frames[i].repeat);
    }
    EXPECT_EQ(back.frameCount(), 43);
    // Comparing the two texts also covers anything written but not compared field by field above.
    EXPECT_EQ(writeReplay(back), writeReplay(r));
}

// sample(): frame a once with its pointer events, then frame b 42 times (b and 41 repeats).
TEST(ReplayFile, FirstFramesStopsTheRunInsideARepeat) {
    struct Case {
        std::int64_t count;
        std::size_t records;
        std::int64_t lastRepeat;
    };
    // For a count of 10, frame a takes one and b the other nine, which is b itself and 8 repeats.
    // A count past the end, such as 1000, gives the whole run of 43.
    const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {10, 2, 8}, {43, 2, 41}, {1000, 2, 41}};
    const Replay r = sample();
    for (const Case& c : cases) {
        const Replay cut = r.firstFrames(c.count);
        EXPECT_EQ(cut.frameCount(), std::min<std::int64_t>(c.count, 43)) << c.count;
        ASSERT_EQ(cut.frames.size(), c.records) << c.count;
        // A count of 0 leaves no records, and back() on an empty vector is undefined.
        if (c.records > 0) {
            EXPECT_EQ(cut.frames.back().repeat, c.lastRepeat) << c.count;
            EXPECT_EQ(cut.frames[0].pointer, r.frames[0].pointer) << c.count;
        }
        EXPECT_EQ(cut.seed, r.seed);
        EXPECT_EQ(cut.axisNames, r.axisNames);
        // The reader checks the frame total on the end line, so a cut run must be written with its
        // new total.
        EXPECT_EQ(readReplay("cut.twr", writeReplay(cut)).frameCount(), cut.frameCount()) << c.count;
    }
}

TEST(ReplayFile, NoInputNamesAndNoFramesIsAValidReplay) {
    Replay r;
    const Replay back = readReplay("run.twr", writeReplay(r));
    EXPECT_EQ(back.frameCount(), 0);
    EXPECT_TRUE(back.axisNames.empty());
}

TEST(ReplayFile, MalformedFilesNameTheLineAndTheProblem) {
    // Several cases sit one step past a limit: seed 4294967296, start value 2147483648, pointer
    // 64. A repeat of 2147483647 is allowed by itself, but with the frame it repeats the total is
    // 2147483648, so the repeat line is refused. The case with ticket after player shows that the
    // optional lines have a fixed order. "end 0" without a final line break is accepted.
    const std::pair<std::string, std::string> cases[] = {
        {"", "run.twr: line 1: the file ends early: expected the header"},
        {"tumbleway-replay 1\nseed 7\n", "run.twr is a version-1 replay; this build plays version 2"},
        {"tumbleway-replay 3\n", "run.twr is a version-3 replay; this build plays version 2"},
        {"PK\x03\x04", "run.twr: line 1: not a replay file (expected 'tumbleway-replay 2')"},
        {"tumbleway-replay 2\nseed 7\n", "run.twr: line 2: expected 'physics', found 'seed'"},
        {"tumbleway-replay 2\nphysics 9\n", "run.twr: line 2: recorded on physics version 9; this build has physics "
                                            "version " +
                                                std::to_string(kPhysicsVersion)},
        {"tumbleway-replay 2\n" + kPhysics + "seed -1\n", "run.twr: line 3: bad seed '-1'"},
        {"tumbleway-replay 2\n" + kPhysics + "seed 4294967296\n",
         "run.twr: line 3: seed 4294967296 is out of range 0..4294967295"},
        {"tumbleway-replay 2\n" + kPhysics + "seed 1\nplatform standalone\nscene xyz\n",
         "run.twr: line 5: the scene digest is 16 hexadecimal digits"},
        {kTop + "ticket a.b\n", "run.twr: line 6: the ticket holds '.' (letters, digits, '-' and '_' only)"},
        {kTop + "player " + std::string(129, 'a') + "\n", "run.twr: line 6: the player is longer than 128 characters"},
        {kTop + "player a\nticket b\n", "run.twr: line 7: expected 'axes', found 'ticket'"},
        {kTop + "start gold 2147483648\n", "run.twr: line 6: start value 2147483648 is out of range"},
        {kTop + "start gold 1x\n", "run.twr: line 6: bad start value '1x'"},
        {kTop + "start Round2 0\nstart Round2 1\n", "run.twr: line 7: start value 'Round2' given twice"},
        {kTop + "start gold\n", "run.twr: line 6: expected 'start KEY VALUE'"},
        {kTop + "start Music \"off\n", "run.twr: line 6: bad start text \"off"},
        {kTop + "start Music [1]\n", "run.twr: line 6: bad start value '[1]'"},
        {kHead + "end 0", "<no error>"},
        {kHead + "frame 0x1p-6 0x0p+0 1\n",
         "run.twr: line 9: the file ends early: expected a frame, a pointer event, a repeat or the end"},
        {kHead + "frame 0x1p-6 0x0p+0 1\nend 2\n", "run.twr: line 9: the end says 2 frames, the file holds 1"},
        {kHead + "frame nan 0x0p+0 1\nend 1\n", "run.twr: line 8: bad frame seconds 'nan'"},
        {kHead + "frame -0x1p-6 0x0p+0 1\nend 1\n", "run.twr: line 8: frame seconds out of range 0..3600"},
        {kHead + "frame 0x1p-6 2 1\nend 1\n", "run.twr: line 8: axis value out of range -1..1"},
        {kHead + "frame 0x1p-6 0 1e999\nend 1\n",
         "run.twr: line 8: the buttons are one 0 or 1 for each of the 1 names ('-' for none)"},
        {kHead + "frame 0x1p-6 0\nend 1\n",
         "run.twr: line 8: a frame holds its seconds, 1 axis values and the buttons"},
        {kHead + "frame 0x1p-6  0 1\n", "run.twr: line 8: words are separated by one space"},
        {kHead + "pointer down 0 0\n", "run.twr: line 8: a pointer event before the first frame"},
        {kHead + "frame 0.01 0 1\npointer tap 0 0\n", "run.twr: line 9: unknown pointer event 'tap'"},
        {kHead + "frame 0.01 0 1\npointer up 0 0 0\n",
         "run.twr: line 9: the pointer is a whole number from 1 to 63, not '0'"},
        {kHead + "frame 0.01 0 1\npointer up 0 0 2x\n",
         "run.twr: line 9: the pointer is a whole number from 1 to 63, not '2x'"},
        {kHead + "frame 0.01 0 1\npointer up 0 0 64\n",
         "run.twr: line 9: the pointer is a whole number from 1 to 63, not '64'"},
        {kHead + "frame 0.01 0 1\nrepeat 1\npointer up 0 0\n",
         "run.twr: line 10: a pointer event after a repeat belongs to no frame"},
        {kHead + "frame 0.01 0 1\nrepeat 0\n", "run.twr: line 9: repeat count 0 is out of range 1..2147483647"},
        {kHead + "frame 0.01 0 1\nrepeat 2147483647\nend 2147483648\n", "run.twr: line 9: more than 2147483647 frames"},
        {kHead + "frame 0.01 0 1\nend 1\nframe 0.01 0 1\n", "run.twr: line 10: text after the end"},
        {kHead + "jump\n", "run.twr: line 8: unknown record 'jump'"},
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(errorOf(text), message) << text;
}

TEST(ReplayFile, NamesTheFormatCannotHoldAreRefusedWhenWriting) {
    // Names are written as words separated by one space, so "Jump now" would read back as two
    // buttons and an empty name would leave a doubled space.
    for (const std::string bad : {"", "Jump now", "Tab\there"}) {
        Replay r;
        r.buttonNames = {bad};
        EXPECT_THROW(writeReplay(r), std::invalid_argument) << bad;
        Replay keyed;
        // A start key is a single word in 'start KEY VALUE', so the same names are refused there.
        keyed.start = {{bad, 1}};
        EXPECT_THROW(writeReplay(keyed), std::invalid_argument) << bad;
    }
    Replay ticketed;
    ticketed.ticket = "a b";
    EXPECT_THROW(writeReplay(ticketed), std::invalid_argument);
}

TEST(SceneDigest, FollowsContentNotLayout) {
    // The digest is taken from the parsed scene, which is why spacing and line breaks in the JSON
    // cannot affect it.
    const auto digestOf = [](const std::string& text) { return sceneDigest(readSceneText("main.json", text)); };
    const std::uint64_t base = digestOf(R"({"objects": [{"name": "A", "position": [1, 2, 3]}]})");
    EXPECT_EQ(digestOf("{ \"objects\" :\n [ {\"name\":\"A\",\"position\":[1,2,3]} ] }"), base);
    EXPECT_NE(digestOf(R"({"objects": [{"name": "A", "position": [1, 2, 4]}]})"), base);
    EXPECT_NE(digestOf(R"({"objects": [{"name": "B", "position": [1, 2, 3]}]})"), base);
    // Leading zeros are kept because the reader insists on exactly 16 hexadecimal digits.
    EXPECT_EQ(digestText(0xabcull), "0000000000000abc");
}
