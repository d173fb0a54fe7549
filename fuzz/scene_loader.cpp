// Scene files from untrusted bytes: reading (JSON limits, includes) and building on the game's engine,
// every type registered and every module in. A DataError is the expected answer to bad input; anything
// else is a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/BootGame.h"
#include "platform/core/Engine.h"
#include "platform/core/Errors.h"
#include "platform/data/SceneLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto game = tw::bootGame({.echoLog = false, .storePath = ":memory:", .loadScene = false});
    tw::Engine& engine = *game;
    try {
        // Includes resolve beside the shown name; the fuzzer runs where none of them exist.
        const tw::SceneDocument document = tw::readSceneText("main.json", text);
        tw::buildScene(engine, document);
    } catch (const tw::DataError&) {}
    return 0;
}
