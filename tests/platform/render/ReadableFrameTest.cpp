// What a player sees of the real game at 1280 x 720, measured on the software renderer's pictures while the
// autopilot plays each landscape: the character's height and how much of it shows, the HUD's own pixels,
// the HUD texts over whatever lies behind them, and the coin beside the gold count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <string>

#include "app/OpenedGame.h"
#include "game/controller/StoreKeys.h"
#include "game/player/Autopilot.h"
#include "platform/core/Engine.h"
#include "platform/render/FrameRenderer.h"
#include "platform/render/Shape.h"
#include "platform/render/SoftwareFrame.h"
#include "platform/store/ProgressStore.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/Widgets.h"

using namespace tw;

namespace {

constexpr int kW = 1280, kH = 720;
constexpr std::uint32_t kKey = 0xff00ff; // the character's shapes are painted in it while it is measured

bool under(const SceneObject& o, const SceneObject& root) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (p == &root) return true;
    return false;
}

float luminance(std::uint32_t c) {
    return (0.299f * static_cast<float>((c >> 16) & 255) + 0.587f * static_cast<float>((c >> 8) & 255) +
            0.114f * static_cast<float>(c & 255)) /
           255.0f;
}

struct Box {
    int x0 = kW, y0 = kH, x1 = -1, y1 = -1;
    void add(int x, int y) { x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y); }
    bool empty() const { return x1 < x0; }
    int height() const { return empty() ? 0 : y1 - y0 + 1; }
    bool overlaps(const Box& o) const {
        return !empty() && !o.empty() && x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1;
    }
};

// The real game with both locked landscapes open, driven by the autopilot on one landscape.
struct Game {
    std::unique_ptr<Engine> game = openedGame();
    Engine& engine = *game;
    std::unique_ptr<SoftwareFrame> frame, black, white;

    explicit Game(int landscape) {
        RenderOptions options = defaultRenderOptions(engine, TW_SOURCE_DIR "/content/scenes");
        frame = std::make_unique<SoftwareFrame>(kW, kH, options, engine.log());
        options.background = {0, 0, 0, 1};
        black = std::make_unique<SoftwareFrame>(kW, kH, options, engine.log());
        options.background = {1, 1, 1, 1};
        white = std::make_unique<SoftwareFrame>(kW, kH, options, engine.log());
        if (landscape > 0) Autopilot::install(engine, {.landscape = landscape});
    }
    void play(double seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 60)); ++i) engine.frame(1.0 / 60);
    }
    SceneObject* find(const char* path) { return engine.scene().findByPath(path); }
    SceneObject* player() {
        for (const char* p : {"/Scene1/Player1", "/Scene2/Player2", "/Scene3/Player3", "/Scene4/Player4"})
            if (SceneObject* o = find(p); o && o->activeInHierarchy()) return o;
        return nullptr;
    }
    // One picture with the world's shapes (all, none, or only those under `worldOnly`) and the canvases
    // (all, none, or only the pictures and texts under `uiOnly`).
    void drawWith(SoftwareFrame& f, bool world, bool ui, const SceneObject* worldOnly = nullptr,
                  const SceneObject* uiOnly = nullptr) {
        std::vector<Component*> off;
        engine.scene().forEach([&](const SceneObject& o) {
            for (const auto& c : o.components()) {
                const bool shape = dynamic_cast<Shape*>(c.get()) != nullptr;
                const bool canvas = dynamic_cast<Canvas*>(c.get()) != nullptr;
                const bool widget = dynamic_cast<Image*>(c.get()) || dynamic_cast<Label*>(c.get());
                const bool drop = (shape && (worldOnly ? !under(o, *worldOnly) : !world)) || (canvas && !ui) ||
                                  (widget && uiOnly && !under(o, *uiOnly));
                if (drop && c->enabled()) {
                    c->setEnabled(false);
                    off.push_back(c.get());
                }
            }
        });
        f.draw(engine);
        for (Component* c : off) c->setEnabled(true);
    }
    template <class F>
    void forPixels(const SoftwareFrame& f, F&& each) const {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) each(x, y, f.pixel(x, y));
    }
};

struct Figure {
    int height;
    double shown; // fraction of its pixels on the finished picture
};

// The character painted in the key colour: alone on the picture, then among the world and the HUD.
Figure measureFigure(Game& g, SceneObject& player) {
    std::vector<std::pair<Shape*, Color>> painted;
    g.engine.scene().forEach([&](const SceneObject& o) {
        if (!under(o, player)) return;
        for (Shape* s : o.getComponents<Shape>()) painted.emplace_back(s, s->color);
    });
    for (auto& [s, c] : painted) s->color = {1, 0, 1, 1};
    g.drawWith(*g.black, false, false, &player);
    Box box;
    int all = 0, shown = 0;
    g.forPixels(*g.black, [&](int x, int y, std::uint32_t c) {
        if (c != kKey) return;
        ++all;
        box.add(x, y);
    });
    g.frame->draw(g.engine);
    g.forPixels(*g.frame, [&](int, int, std::uint32_t c) { shown += c == kKey; });
    for (auto& [s, c] : painted) s->color = c;
    return {box.height(), all ? static_cast<double>(shown) / all : 0};
}

// Of the pixels the canvases paint opaquely (the same over black and over white), the share that the
// finished picture shows unchanged.
double hudShown(Game& g) {
    g.drawWith(*g.black, false, true);
    g.drawWith(*g.white, false, true);
    g.frame->draw(g.engine);
    long own = 0, kept = 0;
    g.forPixels(*g.black, [&](int x, int y, std::uint32_t c) {
        if (c != g.white->pixel(x, y)) return;
        ++own;
        kept += g.frame->pixel(x, y) == c;
    });
    return own ? static_cast<double>(kept) / static_cast<double>(own) : 1;
}

// Pixels of a label's box that its text changes clearly (by a quarter of the brightness range): over the
// running game, against over plain black.
double legible(Game& g, const char* path) {
    SceneObject* o = g.find(path);
    Label* label = o ? o->getComponent<Label>() : nullptr;
    if (!label || label->text.empty()) return 1;
    const UiRect r = screenRect(*o);
    const Vec2 size{kW, kH};
    const Vec2 a = windowFromCanvas({r.min.x - 20, r.max.y + 20}, size),
               b = windowFromCanvas({r.max.x + 20, r.min.y - 20}, size);
    auto changed = [&](bool world) {
        SoftwareFrame& f = world ? *g.frame : *g.black;
        auto draw = [&] { world ? f.draw(g.engine) : g.drawWith(f, false, true); };
        draw();
        std::vector<float> with;
        for (int y = std::max(0, static_cast<int>(a.y)); y < std::min(kH, static_cast<int>(b.y)); ++y)
            for (int x = std::max(0, static_cast<int>(a.x)); x < std::min(kW, static_cast<int>(b.x)); ++x)
                with.push_back(luminance(f.pixel(x, y)));
        const std::string text = label->text;
        label->text.clear();
        draw();
        label->text = text;
        int n = 0;
        std::size_t i = 0;
        for (int y = std::max(0, static_cast<int>(a.y)); y < std::min(kH, static_cast<int>(b.y)); ++y)
            for (int x = std::max(0, static_cast<int>(a.x)); x < std::min(kW, static_cast<int>(b.x)); ++x)
                n += std::abs(with[i++] - luminance(f.pixel(x, y))) > 0.25f;
        return n;
    };
    const int over = changed(true), alone = changed(false);
    return alone ? static_cast<double>(over) / alone : 1;
}

const char* const kHudTexts[] = {"/Canvas/HUD/Score", "/Canvas/HUD/Records", "/Canvas/HUD/Records/RecordTime",
                                 "/Canvas/HUD/Gold"};
const char* const kNames[] = {"", "hills", "sea", "night", "desert"};

} // namespace

// Every landscape for 40 s of the autopilot's play, looked at every second.
TEST(ReadableFrame, TheCharacterAndTheHudStayReadableOverARunOfEveryLandscape) {
    for (int landscape = 1; landscape <= 4; ++landscape) {
        Game g(landscape);
        g.play(2);
        int samples = 0, minHeight = 1 << 30;
        double minShown = 1, minHud = 1, minText = 1;
        std::string worstText;
        for (int second = 0; second < 40; ++second) {
            g.play(1);
            SceneObject* p = g.player();
            if (!p) continue; // between a loss and the pilot's next run
            ++samples;
            const Figure f = measureFigure(g, *p);
            minHeight = std::min(minHeight, f.height);
            minShown = std::min(minShown, f.shown);
            minHud = std::min(minHud, hudShown(g));
            for (const char* path : kHudTexts)
                if (const double l = legible(g, path); l < minText) minText = l, worstText = path;
        }
        std::cout << kNames[landscape] << ": " << samples << " pictures, character at least " << minHeight
                  << " px tall, at least " << std::lround(minShown * 100) << "% of it shown; HUD's own pixels at least "
                  << std::lround(minHud * 1000) / 10.0 << "% shown; HUD texts at least " << std::lround(minText * 100)
                  << "% legible" << (worstText.empty() ? "" : " (worst " + worstText + ")") << "\n";
        ASSERT_GT(samples, 30) << kNames[landscape];
        EXPECT_GE(minHeight, 64) << kNames[landscape];
        EXPECT_GE(minShown, 0.85) << kNames[landscape];
        EXPECT_GE(minHud, 0.999) << kNames[landscape];
        EXPECT_GE(minText, 0.85) << kNames[landscape] << " " << worstText;
    }
}

// The coin stands beside the gold count, whatever its width: their drawn pixels never share a box.
TEST(ReadableFrame, TheCoinNeverCoversTheGoldCount) {
    Game g(0);
    g.play(0.1);
    SceneObject* gold = g.find("/Canvas/HUD/Gold");
    ASSERT_TRUE(gold);
    gold->setActive(true);
    Label* label = gold->getComponent<Label>();
    for (const char* text : {"    : 0", "    : 1000", "    : 2147483647"}) {
        label->text = text;
        std::vector<std::pair<Image*, bool>> images;
        g.engine.scene().forEach([&](const SceneObject& o) {
            if (under(o, *gold))
                for (Image* i : o.getComponents<Image>()) images.emplace_back(i, i->enabled());
        });
        // The text alone, then the coin alone.
        for (auto& [i, on] : images) i->setEnabled(false);
        g.drawWith(*g.black, false, true, nullptr, gold);
        const UiRect r = screenRect(*gold);
        const Vec2 size{kW, kH};
        const Vec2 a = windowFromCanvas({r.min.x - 200, r.max.y + 40}, size),
                   b = windowFromCanvas({r.max.x + 200, r.min.y - 40}, size);
        auto inkOf = [&](const SoftwareFrame& f) {
            Box box;
            for (int y = std::max(0, static_cast<int>(a.y)); y < std::min(kH, static_cast<int>(b.y)); ++y)
                for (int x = std::max(0, static_cast<int>(a.x)); x < std::min(kW, static_cast<int>(b.x)); ++x)
                    if (f.pixel(x, y) != 0) box.add(x, y);
            return box;
        };
        const Box textBox = inkOf(*g.black);
        for (auto& [i, on] : images) i->setEnabled(on);
        label->text.clear();
        g.drawWith(*g.black, false, true, nullptr, gold);
        const Box coinBox = inkOf(*g.black);
        label->text = text;
        ASSERT_FALSE(textBox.empty()) << text;
        ASSERT_FALSE(coinBox.empty()) << text;
        EXPECT_FALSE(textBox.overlaps(coinBox)) << "\"" << text << "\": text x " << textBox.x0 << ".." << textBox.x1
                                                << ", coin x " << coinBox.x0 << ".." << coinBox.x1;
    }
}
