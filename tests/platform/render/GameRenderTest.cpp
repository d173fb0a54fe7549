#include <gtest/gtest.h>

#include <set>

#include "app/BootGame.h"
#include "platform/core/Engine.h"
#include "platform/render/FrameRenderer.h"
#include "platform/render/SoftwareFrame.h"
#include "platform/ui/PointerRouter.h"
#include "platform/ui/UiLayout.h"

using namespace tw;

namespace {

// The real game, headless, drawn at 640 × 360.
struct GameRender : ::testing::Test {
    std::unique_ptr<Engine> game = bootGame({.echoLog = false, .storePath = ":memory:"});
    Engine& engine = *game;
    std::unique_ptr<SoftwareFrame> frame;
    GameRender() {
        frame = std::make_unique<SoftwareFrame>(640, 360, defaultRenderOptions(engine, TW_SOURCE_DIR "/content/scenes"),
                                                engine.log());
    }
    SceneObject& at(const char* path) {
        SceneObject* o = engine.scene().findByPath(path);
        if (!o) throw std::runtime_error(std::string("no object ") + path);
        return *o;
    }
    void click(const char* path) {
        ASSERT_EQ(engine.module<PointerRouter>().click(at(path)), "") << path;
        engine.frame(1.0 / 60);
    }
    void play(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) engine.frame(1.0 / 60);
    }
    std::size_t colours() const {
        std::set<std::uint32_t> seen;
        for (int y = 0; y < frame->height(); y += 2)
            for (int x = 0; x < frame->width(); x += 2) seen.insert(frame->pixel(x, y));
        return seen.size();
    }
    // Pixels inside the object's rectangle that change when its label is drawn.
    int labelPixels(const char* path) {
        Label* label = at(path).getComponent<Label>();
        const std::string text = label->text;
        EXPECT_FALSE(text.empty()) << path;
        frame->draw(engine);
        const std::vector<std::uint32_t> with = pixels(path);
        label->text.clear();
        frame->draw(engine);
        const std::vector<std::uint32_t> without = pixels(path);
        label->text = text;
        int differ = 0;
        for (std::size_t i = 0; i < with.size(); ++i) differ += with[i] != without[i];
        return differ;
    }
    std::vector<std::uint32_t> pixels(const char* path) {
        const UiRect r = screenRect(at(path));
        const Vec2 size{static_cast<float>(frame->width()), static_cast<float>(frame->height())};
        const Vec2 a = windowFromCanvas({r.min.x, r.max.y}, size), b = windowFromCanvas({r.max.x, r.min.y}, size);
        std::vector<std::uint32_t> out;
        for (int y = static_cast<int>(a.y); y < static_cast<int>(b.y); ++y)
            for (int x = static_cast<int>(a.x); x < static_cast<int>(b.x); ++x) out.push_back(frame->pixel(x, y));
        return out;
    }
};

} // namespace

TEST_F(GameRender, TheMenuAndARunOfSceneOneAreDrawnWithAReadableHud) {
    engine.frame(1.0 / 60);
    frame->draw(engine);
    EXPECT_GT(colours(), 20u) << "the menu looks blank";
    EXPECT_GT(labelPixels("/Canvas/Menu/GameName"), 200);

    click("/Canvas/Menu/Buttons/Play");
    click("/Canvas/LevelPanel/Level1");
    play(3);
    ASSERT_TRUE(at("/Scene1").activeInHierarchy());
    frame->draw(engine);
    EXPECT_GT(colours(), 20u) << "the landscape looks blank";
    EXPECT_GT(frame->renderer().worldShapesDrawn(), 10u);
    // The score's text stands out from the sky behind it.
    EXPECT_GT(labelPixels("/Canvas/HUD/Score"), 100);
    EXPECT_GT(labelPixels("/Canvas/HUD/Records"), 100);
}
