#pragma once
#include <stdexcept>
#include <string>

#include "../../support/SceneFixture.h"
#include "game/menus/Types.h"
#include "platform/audio/Audio.h"
#include "platform/audio/Types.h"
#include "platform/core/Describe.h"
#include "platform/data/Settings.h"
#include "platform/input/Input.h"
#include "platform/services/LocalServices.h"
#include "platform/store/ProgressStore.h"
#include "platform/ui/PointerRouter.h"
#include "platform/ui/Types.h"

namespace tw::test {

// An engine with the modules the menu behaviours use (store in memory, local services, audio, input, UI)
// and a scene from JSON text.
struct MenuFixture : SceneFixture {
    ProgressStore* store = nullptr;

    explicit MenuFixture(const std::string& platform = "standalone")
        : SceneFixture("menus.json", EngineConfig{.echoLog = false, .platform = platform}) {
        registerAudioTypes(engine.registry());
        registerUiTypes(engine.registry());
        registerMenusTypes(engine.registry());
        auto& settings = engine.addModule(
            std::make_unique<Settings>(Settings::fromFile(std::string(TW_SOURCE_DIR) + "/content/settings.json")));
        store = &engine.addModule(std::make_unique<ProgressStore>(engine.log()));
        store->open(":memory:");
        installLocalServices(engine, settings, true);
        engine.addModule(std::make_unique<AudioSystem>(engine));
        engine.addModule(std::make_unique<Input>()).declareAxis("Horizontal");
        engine.module<Input>().declareButton("Jump");
        installUiModules(engine);
    }
    // A press and release on the object, routed in one frame; fails the test when it cannot be reached.
    void click(const std::string& path, double dt = 1.0 / 60) {
        const std::string why = engine.module<PointerRouter>().click(at(path));
        if (!why.empty()) throw std::runtime_error(path + ": " + why);
        engine.frame(dt);
    }
    float volume() { return engine.module<AudioSystem>().listenerVolume(); }
    float timeScale() { return engine.time().timeScale(); }
    // Frames of `dt` until `seconds` of real time passed.
    void run(double seconds, double dt = 0.5) {
        for (double t = 0; t < seconds - 1e-9; t += dt) engine.frame(dt);
    }
};

// A clickable object on the canvas: an Image, a rectangle at x, y and the given components.
std::string clickable(const std::string& name, int x, const std::string& components, const std::string& extra = "");

} // namespace tw::test
