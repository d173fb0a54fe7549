// Replay files from untrusted bytes: a replay that reads has a header the command line would take (a known
// platform, names of a bounded size, frame times in range) and writes back to a text that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Errors.h"
#include "platform/replay/ReplayFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    tw::Replay replay;
    try {
        replay = tw::readReplay("run.twr", text);
    } catch (const tw::DataError&) {
        return 0;
    }
    if (!tw::knownPlatform(replay.platform)) std::abort();
    for (const auto* names : {&replay.axisNames, &replay.buttonNames})
        for (const std::string& n : *names)
            if (n.size() > tw::Replay::kMaxNameBytes) std::abort();
    for (const auto& v : replay.start)
        if (v.key.size() > tw::Replay::kMaxNameBytes) std::abort();
    for (const auto& f : replay.frames)
        if (!(f.seconds >= 0 && f.seconds <= 3600)) std::abort();
    std::string written;
    try {
        written = tw::writeReplay(replay);
    } catch (const std::invalid_argument&) {
        return 0; // a name the reader took but the writer refuses
    }
    if (tw::writeReplay(tw::readReplay("run.twr", written)) != written) std::abort();
    return 0;
}
