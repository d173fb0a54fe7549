// A replay's header is checked like the command line: a platform --platform would take, names of a bounded
// size; the message names the line and shows a bounded, printable part of what was there.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Errors.h"
#include "platform/replay/ReplayFile.h"

using namespace tw;

namespace {

std::string replayWith(const std::string& platform, const std::string& axis = "Horizontal") {
    return "tumbleway-replay 2\nphysics " + std::to_string(kPhysicsVersion) + "\nseed 7\nplatform " + platform +
           "\nscene 00000000000000ff\naxes " + axis + "\nbuttons Jump\nframe 0x1.1111111111111p-6 0x0p+0 1\nend 1\n";
}

TEST(ReplayHeader, TakesThePlatformsOfTheCommandLineOnly) {
    for (const char* platform : {"android", "ios", "standalone", "webgl"})
        EXPECT_EQ(readReplay("run.twr", replayWith(platform)).platform, platform);
    const struct {
        std::string platform;
        // A part of the expected message, not all of it. The escape byte must come out as '?', and
        // the 100000-byte name as its first 40 bytes and dots.
        std::string says;
    } refused[] = {
        {"psp", "run.twr: line 4: unknown platform 'psp' (the platforms are android, ios, standalone, webgl)"},
        {"Standalone", "unknown platform 'Standalone'"},
        {std::string(100000, 'p'), "a name longer than 128 bytes ('" + std::string(40, 'p') + "...')"},
        {"web\x1b[2Jgl", "unknown platform 'web?[2Jgl'"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.platform.substr(0, 20));
        try {
            readReplay("run.twr", replayWith(r.platform));
            ADD_FAILURE() << "read";
        } catch (const DataError& e) {
            EXPECT_NE(std::string(e.what()).find(r.says), std::string::npos) << e.what();
            // Holds for the 100000-byte name too, so a message cannot grow with the input.
            EXPECT_LT(std::string(e.what()).size(), 300u);
        }
    }
}

TEST(ReplayHeader, NumbersOfNineteenDigitsAreOutOfRangeNotAnOverflow) {
    std::string text = replayWith("standalone");
    // The number has 19 digits but exceeds the signed 64-bit maximum, 9223372036854775807, so
    // counting digits would not be enough to catch it.
    text.replace(text.find("physics "), std::string("physics ").size() + std::to_string(kPhysicsVersion).size(),
                 "physics 9999999999999999992");
    try {
        readReplay("run.twr", text);
        ADD_FAILURE() << "read";
    } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find("physics version 9999999999999999992 is out of range"), std::string::npos)
            << e.what();
    }
}

TEST(ReplayHeader, NamesHaveABoundedSize) {
    EXPECT_NO_THROW(readReplay("run.twr", replayWith("standalone", std::string(128, 'a'))));
    EXPECT_THROW(readReplay("run.twr", replayWith("standalone", std::string(129, 'a'))), DataError);
    Replay r;
    // The writer must keep the reader's limit of 128.
    r.axisNames = {std::string(129, 'a')};
    EXPECT_THROW(writeReplay(r), std::invalid_argument) << "the writer made a file the reader refuses";
}

} // namespace
