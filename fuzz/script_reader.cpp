// Script text from untrusted bytes: every line is either a checked command or a ScriptError.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/ScriptReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        (void)tw::ScriptReader::read(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const tw::ScriptError&) {}
    return 0;
}
