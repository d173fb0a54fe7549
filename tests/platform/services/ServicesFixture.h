/*
 * Builds an engine for tests of the local services, with settings the test can change before
 * anything reads them. The constructor parses the settings JSON, lets the caller edit it, adds the
 * result as the Settings module and then installs the services, which are handed that module.
 * Tests step the engine by hand with a fixed time step and search its log for a whole line or a
 * prefix.
 */
#pragma once
// A headless engine with the local service providers installed from the game's settings file, with
// overrides for single keys.
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/data/Settings.h"
#include "platform/services/LocalOutcomes.h"
#include "platform/services/LocalServices.h"
#include "platform/services/Services.h"
#include "platform/ui/ServiceOverlay.h"

namespace tw::testing {

inline nlohmann::json gameSettingsJson() {
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/content/settings.json");
    std::stringstream ss;
    ss << in.rdbuf();
    // If the file cannot be opened the text is empty, which parse refuses by throwing.
    return nlohmann::json::parse(ss.str());
}

struct ServicesRig {
    Engine engine{{.echoLog = false}};
    Services* services = nullptr;

    explicit ServicesRig(const std::function<void(nlohmann::json&)>& edit = {}) {
        nlohmann::json j = gameSettingsJson();
        // An empty function means no edits; calling it would throw.
        if (edit) edit(j);
        auto& settings = engine.addModule(std::make_unique<Settings>(Settings::fromText("settings.json", j.dump())));
        installLocalServices(engine, settings, true);
        services = &engine.module<Services>();
    }
    LocalOutcomes& outcomes() { return engine.module<LocalOutcomes>(); }
    ServiceOverlay& overlay() { return engine.module<ServiceOverlay>(); }
    void frames(int n, double dt = 0.02) {
        for (int i = 0; i < n; ++i) engine.frame(dt);
    }
    bool logged(const std::string& text) {
        for (const auto& l : engine.log().lines())
            if (l.text == text) return true;
        return false;
    }
    bool loggedStart(const std::string& prefix) {
        for (const auto& l : engine.log().lines())
            if (l.text.rfind(prefix, 0) == 0) return true;
        return false;
    }
};

} // namespace tw::testing
