/*
 * Boots the game without a window, plays it by clicks and fixed steps of 1/60 s, and judges the
 * pictures by counting pixels instead of comparing them with stored images. Most checks draw twice
 * with one thing removed, a label's text or a whole object, and count what changed. Stepping and
 * drawing are separate: engine.frame() advances the game and frame->draw() refreshes the picture,
 * so pixels read without a new draw still show the earlier state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/BootGame.h"
#include "game/player/Juice.h"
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
    // Runs whole frames only, with the fraction cut off: play(0.5) is 30 frames.
    void play(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) engine.frame(1.0 / 60);
    }
    // Looks at every second pixel of every second row, 320 × 180 samples, which is plenty to tell
    // a drawn scene from a blank one.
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
        // The text is emptied and the label left enabled, so whatever else is drawn in the
        // rectangle appears in both pictures and cancels out. The text is put back before
        // returning, since callers go on using the same game.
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
        // Canvas y grows upwards and window y downwards, so the top left corner of the window
        // rectangle comes from min.x and max.y, and the bottom right from max.x and min.y.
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
    // The count belongs to the renderer's drawing, so it is read after a draw of the running
    // level.
    EXPECT_GT(frame->renderer().worldShapesDrawn(), 10u);
    // The score's text stands out from the sky behind it.
    EXPECT_GT(labelPixels("/Canvas/HUD/Score"), 100);
    EXPECT_GT(labelPixels("/Canvas/HUD/Records"), 100);
}

// A ring taken sparkles where it was: the picture changes inside the ring's own place (and just around
// it) and nowhere else, and the sparks are gone again half a second later.
TEST_F(GameRender, ARingTakenSparklesWhereTheRingWas) {
    engine.frame(1.0 / 60);
    // The obstacles out of the way until the first rings come, ten seconds in.
    for (const char* obstacle : {"/Scene1/Mace", "/Scene1/Spike", "/Scene1/Rock"}) at(obstacle).setActive(false);
    click("/Canvas/Menu/Buttons/Play");
    click("/Canvas/LevelPanel/Level1");
    SceneObject* ring = nullptr;
    // Waits up to 1200 frames, 20 seconds of play, and stops at the first frame that has a live
    // ring. Rings already marked for destruction are passed over, as the pointer is used long
    // after this loop.
    for (int i = 0; i < 60 * 20 && !ring; ++i) {
        engine.frame(1.0 / 60);
        for (SceneObject* o : engine.scene().withTag("ring"))
            if (o->activeInHierarchy() && !o->destroyPending()) ring = o;
    }
    ASSERT_NE(ring, nullptr) << "no ring in the run";
    play(3.3); // into the picture, from the right
    engine.frame(1.0 / 60);

    // Where the ring is drawn: the pixels that go when it is hidden.
    struct Box {
        // Starts inside out, so the first pixel added sets all four sides: add(5, 7) gives 5, 7,
        // 5, 7. A box that got no pixel keeps x1 at -1.
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
        void add(int x, int y) {
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    };
    // Draws with the object, hides it, draws again and counts the differing pixels, widening the
    // box around them. No engine frame runs in between, so nothing else moves. The object is
    // active afterwards, while the picture left in the frame is the one without it.
    auto changed = [&](SceneObject& o, Box& box) {
        frame->draw(engine);
        std::vector<std::uint32_t> with;
        for (int y = 0; y < frame->height(); ++y)
            for (int x = 0; x < frame->width(); ++x) with.push_back(frame->pixel(x, y));
        o.setActive(false);
        frame->draw(engine);
        o.setActive(true);
        int n = 0;
        for (int y = 0; y < frame->height(); ++y)
            for (int x = 0; x < frame->width(); ++x)
                if (with[static_cast<std::size_t>(y * frame->width() + x)] != frame->pixel(x, y)) {
                    ++n;
                    box.add(x, y);
                }
        return n;
    };
    Box ringBox;
    ASSERT_GT(changed(*ring, ringBox), 20) << "the ring is not drawn";

    // The trigger handler is called directly, so the test does not depend on the player's flight
    // meeting the ring. One frame then passes before the burst is looked up and drawn.
    at("/Scene1/Player1").getComponent<RingSparks>()->onTriggerEnter(*ring);
    engine.frame(1.0 / 60);
    SceneObject* burst = engine.scene().findByPath("/RingSpark");
    ASSERT_NE(burst, nullptr);
    Box sparkBox;
    EXPECT_GT(changed(*burst, sparkBox), 20) << "the sparks are not drawn";
    // The allowance grows with the ring: one spanning x 300 to 319 gives 19 + 4 = 23, so sparks
    // may reach from 277 to 342.
    const int margin = (ringBox.x1 - ringBox.x0) + 4;
    EXPECT_GE(sparkBox.x0, ringBox.x0 - margin);
    EXPECT_LE(sparkBox.x1, ringBox.x1 + margin);
    EXPECT_GE(sparkBox.y0, ringBox.y0 - margin);
    EXPECT_LE(sparkBox.y1, ringBox.y1 + margin);

    play(0.5);
    int sparks = 0;
    // Objects waiting for destruction can still be visited here, so they are not counted as sparks
    // left over.
    engine.scene().forEach([&](const SceneObject& o) { sparks += o.name() == "RingSpark" && !o.destroyPending(); });
    EXPECT_EQ(sparks, 0);
}
