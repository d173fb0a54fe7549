#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/data/SceneLoader.h"
#include "platform/render/SoftwareFrame.h"
#include "platform/render/TextCache.h"
#include "platform/render/Types.h"
#include "platform/ui/Types.h"

namespace tw::test {

// An engine with the UI and render types, a scene from JSON text, and a small software picture of it.
struct RenderFixture {
    static constexpr std::uint32_t kBackground = 0x000000;
    Engine engine{{.echoLog = false}};
    std::unique_ptr<SoftwareFrame> frame;

    explicit RenderFixture(int width = 320, int height = 180) {
        registerUiTypes(engine.registry());
        registerRenderTypes(engine.registry());
        installUiModules(engine);
        RenderOptions options;
        options.fontPath = locateFont(nullptr);
        options.background = {0, 0, 0, 1};
        frame = std::make_unique<SoftwareFrame>(width, height, options, engine.log());
    }
    void load(const std::string& json) { loadSceneText(engine, "render.json", json); }
    std::uint32_t draw(int x, int y, bool hideControls = false) {
        frame->draw(engine, hideControls);
        return frame->pixel(x, y);
    }
    std::uint32_t at(int x, int y) const { return frame->pixel(x, y); }
    // Pixels of the picture that are not the background, inside [x0, x1) × [y0, y1).
    int painted(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += at(x, y) != kBackground;
        return n;
    }
};

// A camera at z = -10 looking along +z with a 90° vertical view: at distance 10 the picture shows
// y from -10 to 10.
inline const char* kCameraObject =
    R"({"name": "Main Camera", "position": [0, 0, -10], "components": [{"type": "Camera", "fieldOfView": 90}]})";

} // namespace tw::test
