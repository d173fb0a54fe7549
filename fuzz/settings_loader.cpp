// Settings files from untrusted bytes: parsing and the reads the game makes at start-up.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/controller/GPGSIds.h"
#include "platform/core/Errors.h"
#include "platform/data/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const tw::Settings settings = tw::Settings::fromText("settings.json", text);
        // Every read of a key either answers or throws DataError.
        for (const char* key : {"store.scheme", "ads.gameId", "player.name", "network", "ids", "", ".", "a..b"}) {
            if (!settings.has(key)) continue;
            try {
                (void)settings.text(key);
            } catch (const tw::DataError&) {}
            try {
                (void)settings.number(key);
            } catch (const tw::DataError&) {}
            try {
                (void)settings.flag(key);
            } catch (const tw::DataError&) {}
        }
        (void)tw::GPGSIds::fromSettings(settings);
    } catch (const tw::DataError&) {}
    return 0;
}
