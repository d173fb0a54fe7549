#pragma once
// An engine with every game type, an in-memory progress store, the game's settings and the local
// service providers; scenes from small JSON texts.
#include <functional>
#include <string>

#include "../../platform/services/ServicesFixture.h"
#include "../../support/SceneFixture.h"
#include "app/AllTypes.h"
#include "game/controller/GPGSIds.h"
#include "platform/store/ProgressStore.h"

namespace tw::testing {

struct OnlineServicesRig : test::SceneFixture {
    ProgressStore* store = nullptr;
    Services* services = nullptr;

    explicit OnlineServicesRig(const std::function<void(nlohmann::json&)>& edit = {},
                               std::string platform = "standalone")
        : SceneFixture("services.json", {.echoLog = false, .platform = std::move(platform)}) {
        registerAllTypes(engine.registry());
        nlohmann::json j = gameSettingsJson();
        if (edit) edit(j);
        auto& settings = engine.addModule(std::make_unique<Settings>(Settings::fromText("settings.json", j.dump())));
        engine.addModule(std::make_unique<GPGSIds>(GPGSIds::fromSettings(settings)));
        store = &engine.addModule(std::make_unique<ProgressStore>(engine.log()));
        store->open(":memory:");
        installLocalServices(engine, settings, true);
        services = &engine.module<Services>();
    }
    LocalOutcomes& outcomes() { return engine.module<LocalOutcomes>(); }
    const GPGSIds& ids() const { return GPGSIds::of(engine); }
    GameServicesClient& games() { return services->gameServices(); }
    void signIn() {
        games().authenticate(nullptr);
        frames(2);
    }
    // The log lines written since the last call.
    std::vector<std::string> newLog() {
        std::vector<std::string> out;
        for (auto& l : engine.log().takeNew()) out.push_back(l.text);
        return out;
    }
    // The recorded service calls since the last call that start with `prefix`.
    std::vector<std::string> calls(const std::string& prefix = "") {
        std::vector<std::string> out;
        for (auto& c : services->takeCalls())
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
};

} // namespace tw::testing
