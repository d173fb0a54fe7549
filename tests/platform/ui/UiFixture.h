#pragma once
#include <string>

#include "../../support/SceneFixture.h"
#include "platform/ui/PointerRouter.h"
#include "platform/ui/Types.h"

namespace tw::test {

// A behaviour that counts the clicks it is sent.
struct Clicks : Behaviour {
    int clicks = 0;
    void onPointerClick() override { ++clicks; }
};

// An engine with the UI types and modules, and a scene from JSON text.
struct UiFixture : SceneFixture {
    UiFixture() : SceneFixture("ui.json") {
        registerUiTypes(engine.registry());
        installUiModules(engine);
    }
    PointerRouter& router() { return engine.module<PointerRouter>(); }
    std::string loadError(const std::string& json) {
        try {
            load(json);
        } catch (const DataError& e) {
            return e.what();
        }
        return "<no error>";
    }
};

// A rectangle placed from the canvas's lower-left corner: "x, y, w, h" as a RectTransform component.
inline std::string rectAt(float x, float y, float w, float h) {
    auto n = [](float v) { return std::to_string(static_cast<int>(v)); };
    return R"({"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "offsetMin": [)" + n(x) + ", " +
           n(y) + "], \"offsetMax\": [" + n(x + w) + ", " + n(y + h) + "]}";
}

} // namespace tw::test
