/*
 * Checks how argument lists become launch options, exit codes and messages, and how the launch
 * seed is chosen. The parser is called in-process through one helper that captures both output
 * streams, so no game has to start. A result without an exit code means the launch may go ahead; 0
 * ends it after --help or --version, and 2 after bad arguments. The seed test passes clock values
 * in, which makes all but its last check repeatable.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/desktop/CommandLine.h"

using namespace tw;

namespace {

struct Parsed {
    CommandLineResult result;
    std::string out, err;
};

Parsed parse(std::vector<std::string> args) {
    // The program name takes the place of argv[0]. It has to go in before the pointers are
    // collected, because they point into the strings of `args` and an insertion would move those.
    args.insert(args.begin(), "tumbleway");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    // The two texts start empty and are filled in below, once the parser has written to the
    // streams.
    Parsed p{parseCommandLine(static_cast<int>(argv.size()), argv.data(), out, err), "", ""};
    p.out = out.str();
    p.err = err.str();
    return p;
}

} // namespace

TEST(CommandLine, DefaultsAndEveryOption) {
    const Parsed none = parse({});
    ASSERT_FALSE(none.result.exitCode);
    EXPECT_FALSE(none.result.options.headlessAsked);
    EXPECT_FALSE(none.result.options.frames);
    EXPECT_DOUBLE_EQ(none.result.options.fps, 60);
    EXPECT_EQ(none.result.options.game.seed, 1u);
    EXPECT_EQ(none.result.options.game.platform, "standalone");
    EXPECT_EQ(none.result.options.game.scenePath, "");

    const Parsed all =
        parse({"--headless", "--scene", "s.json", "--settings", "t.json", "--store", "p.db", "--frames", "0", "--fps",
               "30", "--seed", "4294967295", "--screenshot", "a.png", "--platform", "webgl"});
    ASSERT_FALSE(all.result.exitCode) << all.err;
    const LaunchOptions& o = all.result.options;
    EXPECT_TRUE(o.headlessAsked);
    EXPECT_EQ(o.game.scenePath, "s.json");
    EXPECT_EQ(o.game.settingsPath, "t.json");
    EXPECT_EQ(o.game.storePath, "p.db");
    // Frames is optional, so a given 0 differs from none given; the assert guards the dereference
    // below it.
    ASSERT_TRUE(o.frames);
    EXPECT_EQ(*o.frames, 0);
    EXPECT_DOUBLE_EQ(o.fps, 30);
    // 4294967295 is the largest 32-bit unsigned value, so this is the upper end of the accepted
    // seeds.
    EXPECT_EQ(o.game.seed, 4294967295u);
    EXPECT_EQ(o.screenshotPath, "a.png");
    EXPECT_EQ(o.game.platform, "webgl");

    // Parsed on its own because --script cannot be combined with --frames; a lone dash must count
    // as a value, not as an option.
    EXPECT_EQ(parse({"--script", "-"}).result.options.scriptPath, "-");
}

TEST(CommandLine, HelpAndVersionExitZero) {
    const Parsed version = parse({"--version"});
    EXPECT_EQ(version.result.exitCode, 0);
    EXPECT_EQ(version.out, std::string("tumbleway ") + TW_VERSION + "\n");
    const Parsed help = parse({"--help"});
    EXPECT_EQ(help.result.exitCode, 0);
    EXPECT_NE(help.out.find("--script"), std::string::npos);
}

TEST(CommandLine, BadArgumentsExitTwoWithAMessage) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // Several values sit just past a limit: 2147483648 is one more than the largest 32-bit int,
    // 4294967296 one more than the largest seed. "nan" and "inf" are spellings that number
    // conversion commonly accepts, so --fps must refuse them by value.
    const std::vector<Case> cases = {
        {{"--fps", "0"}, "--fps"},
        {{"--fps", "-5"}, "--fps"},
        {{"--fps", "abc"}, "--fps"},
        {{"--fps", "nan"}, "--fps"},
        {{"--fps", "inf"}, "--fps"},
        {{"--frames", "-1"}, "--frames"},
        {{"--frames", "2147483648"}, "--frames"},
        {{"--frames", "ten"}, "--frames"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "4294967296"}, "--seed"},
        {{"--platform", "pc"}, "--platform"},
        {{"--script", "a.tws", "--frames", "3"}, "excludes"},
        {{"--scene"}, "--scene"},
        {{"--windowed"}, "--windowed"},
        {{"extra"}, "extra"},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.args);
        SCOPED_TRACE(c.args.front());
        EXPECT_EQ(p.result.exitCode, 2);
        EXPECT_NE(p.err.find(c.says), std::string::npos) << p.err;
    }
}

// Headless runs repeat (seed 1 unless given); a window launch takes its seed from the clock unless one is
// given, so two launches a moment apart play different runs and a given seed plays one again.
TEST(CommandLine, LaunchSeedIsTheGivenOneElseOneHeadlessElseTheClocks) {
    const LaunchOptions none = parse({}).result.options;
    const LaunchOptions seven = parse({"--seed", "7"}).result.options;
    // Equal to the headless default, so only `seedGiven` tells it from no seed at all; in a window
    // it must still play 1.
    const LaunchOptions one = parse({"--seed", "1"}).result.options;
    EXPECT_FALSE(none.seedGiven);
    EXPECT_TRUE(seven.seedGiven);
    // The clock counts nanoseconds, so 16'000'000 is 16 ms.
    const std::uint64_t t0 = 1798000000123456789ull, t1 = t0 + 16'000'000; // one frame later
    struct Case {
        const LaunchOptions* options;
        bool windowed;
        std::uint64_t clock;
        std::uint32_t expected;
    } cases[] = {
        {&none, false, t0, 1},
        {&seven, false, t0, 7},
        {&seven, true, t0, 7},
        {&one, true, t0, 1},
        {&none, true, t0, static_cast<std::uint32_t>(t0 ^ (t0 >> 32))},
    };
    // In the last case the expected seed is the clock's low 32 bits XORed with its high 32 bits,
    // the cast dropping the rest.
    for (const Case& c : cases)
        EXPECT_EQ(launchSeed(*c.options, c.windowed, c.clock), c.expected)
            << "windowed " << c.windowed << " given " << c.options->seedGiven;
    EXPECT_NE(launchSeed(none, true, t0), launchSeed(none, true, t1));
    // Reads the real clock; the seed would be 1 only if the two halves differed in just their
    // lowest bit.
    EXPECT_NE(launchSeed(none, true, clockTicks()), 1u);
}
