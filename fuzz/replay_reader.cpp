// Replay files from untrusted bytes: a replay that reads must write back to a text that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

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
    std::string written;
    try {
        written = tw::writeReplay(replay);
    } catch (const std::invalid_argument&) {
        return 0; // a name the reader took but the writer refuses
    }
    if (tw::writeReplay(tw::readReplay("run.twr", written)) != written) std::abort();
    return 0;
}
