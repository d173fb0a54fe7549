/*
 * Checks the UI's data formats, its rectangle and window geometry, and the widgets that call
 * operations or show numbers. Tests on the Widgets fixture load small scenes from JSON and look at
 * the resulting components, or compare the exact load error, whose path leads to the faulty value.
 * The window and label text tests call their functions directly and need no engine. Most are
 * tables of cases, so a new rule is usually covered by adding a row.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "UiFixture.h"
#include "platform/ui/Sprites.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/Widgets.h"

using namespace tw;
using tw::test::rectAt;

namespace {

// A target for button bindings. Describing the operations by name is what lets scene text refer to
// them; Hit leaves a count to check, and Fail throws so that a failing binding can be tried.
struct Counter : Behaviour {
    std::int32_t hits = 0;
    void Hit() { ++hits; }
    void Fail() { throw std::runtime_error("boom"); }
    static void describe(Describe<Counter>& d) {
        d.field("hits", &Counter::hits).op("Hit", &Counter::Hit).op("Fail", &Counter::Fail);
    }
};

struct Widgets : ::testing::Test, tw::test::UiFixture {
    Widgets() { engine.registry().add<Counter>("Counter"); }
};

} // namespace

TEST_F(Widgets, ColoursReadAndPrint) {
    struct Case {
        const char* text;
        Color want;
        const char* printed;
    };
    // Six digits mean an opaque colour, and printing leaves the alpha out again when it is 1. With
    // eight digits the last pair is alpha: 80 is 128 in decimal, hence 128 / 255. Printed digits
    // are lower case whatever was read.
    const Case cases[] = {{"#ff0000", {1, 0, 0, 1}, "#ff0000"},
                          {"#00ff0080", {0, 1, 0, 128 / 255.0f}, "#00ff0080"},
                          {"#FFFFFF", {1, 1, 1, 1}, "#ffffff"}};
    LoadContext ctx(engine);
    for (const Case& c : cases) {
        Color got;
        FieldCodec<Color>::load(got, Json(c.text), ctx);
        EXPECT_EQ(got, c.want) << c.text;
        EXPECT_EQ(FieldCodec<Color>::print(got), c.printed);
    }
    // In turn: no leading #, four digits, digits that are not hexadecimal, and ten digits.
    for (const char* bad : {"ff0000", "#ff00", "#gg0000", "#ff0000ff00"}) {
        Color got;
        EXPECT_THROW(FieldCodec<Color>::load(got, Json(bad), ctx), FieldError) << bad;
    }
}

TEST_F(Widgets, SpritesSectionAndItsErrors) {
    load(R"({"sprites": {"dot": {"shape": "circle", "size": [2, 3], "color": "#102030"}},
             "objects": [{"name": "A", "components": [{"type": "Image", "sprite": "dot"}]}]})");
    // The image names its sprite as text; after the load its reference holds both that name and
    // the sprite found in the table.
    const Image* img = at("/A").getComponent<Image>();
    ASSERT_TRUE(img->sprite);
    EXPECT_EQ(img->sprite.name(), "dot");
    EXPECT_EQ(img->sprite.sprite->size, Vec2(2, 3));
    EXPECT_EQ(engine.module<SpriteTable>().size(), 1u);

    load(
        R"({"sprites": {"icon": {"shape": "none", "parts": [{"shape": "circle", "box": [0.1, 0.2, 0.5, 0.9], "color": "#ff0000"},
                                                               {"shape": "polygon", "points": [[0, 0], [1, 0], [0, 1]]}]}}})");
    const Sprite* icon = engine.module<SpriteTable>().find("icon");
    ASSERT_TRUE(icon);
    // Stops the test before parts[0] and parts[1] are read if the list has another length.
    ASSERT_EQ(icon->parts.size(), 2u);
    EXPECT_EQ(icon->parts[0].shape, "circle");
    EXPECT_EQ(icon->parts[0].box, glm::vec4(0.1f, 0.2f, 0.5f, 0.9f));
    EXPECT_EQ(icon->parts[0].color, (Color{1, 0, 0, 1}));
    // The second part gives no box, so it gets the whole unit square.
    EXPECT_EQ(icon->parts[1].box, glm::vec4(0, 0, 1, 1));

    struct Case {
        const char* json;
        const char* error;
    };
    // "none" is a valid shape for a sprite but not for a part, so the two lists of expected shapes
    // differ. In the third row the empty part 0 is accepted and the error points at part 1, whose
    // box has three numbers. The 'colour' row fails on the field's name, not on its value.
    const Case cases[] = {
        {R"({"sprites": {"a": {"shape": "star"}}})",
         "ui.json: /sprites/a/shape: expected one of rect, roundrect, circle, ellipse, polygon, gradient, none"},
        {R"({"sprites": {"a": {"parts": [{"shape": "none"}]}}})",
         "ui.json: /sprites/a/parts/0/shape: expected one of rect, roundrect, circle, ellipse, polygon, gradient"},
        {R"({"sprites": {"a": {"parts": [{}, {"box": [0, 0, 1]}]}}})",
         "ui.json: /sprites/a/parts/1/box: expected [min x, min y, max x, max y]"},
        {R"({"sprites": {"a": {"parts": [{"box": [0.5, 0, 0.2, 1]}]}}})",
         "ui.json: /sprites/a/parts/0/box: the box's max lies below its min"},
        {R"({"sprites": {"a": {"parts": [{"shape": "polygon", "points": [[0, 0]]}]}}})",
         "ui.json: /sprites/a/parts/0/points: a polygon needs at least three points"},
        {R"({"sprites": {"a": {"parts": {"shape": "rect"}}}})",
         "ui.json: /sprites/a/parts: expected a list of parts {shape, box, color ...}"},
        {R"({"sprites": {"a": {"colour": "#fff"}}})", "ui.json: /sprites/a/colour: unknown field 'colour' of a sprite"},
        {R"({"sprites": {"a": {"shape": "polygon", "points": [[0, 0], [1, 1]]}}})",
         "ui.json: /sprites/a/points: a polygon needs at least three points"},
        {R"({"sprites": {"a": {"size": [1, -1]}}})", "ui.json: /sprites/a/size: a size may not be negative"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Image", "sprite": "nope"}]}]})",
         "ui.json: /objects/0/components/0/sprite: no sprite named 'nope' in \"sprites\""},
    };
    for (const Case& c : cases) EXPECT_EQ(loadError(c.json), c.error);
}

TEST_F(Widgets, ButtonCallsItsBindingsInOrderAndSurvivesAFailingOne) {
    // "/T:Counter" names the component; plain "/T" leaves it to be found by the operation's name.
    // The throwing binding stands between two good ones, so a count of 2 shows that the third
    // still ran.
    load(R"({"objects": [
      {"name": "T", "components": [{"type": "Counter"}]},
      {"name": "B", "components": [{"type": "Button", "onClick": [
         {"target": "/T:Counter", "operation": "Hit"}, {"target": "/T", "operation": "Fail"},
         {"target": "/T", "operation": "Hit"}]}]}]})");
    at("/B").getComponent<Button>()->click();
    EXPECT_EQ(at("/T").getComponent<Counter>()->hits, 2);
    ASSERT_FALSE(engine.log().lines().empty());
    // The log names the component that was found, Counter, although the binding gave only "/T";
    // the printed field below keeps the target as it was written.
    EXPECT_EQ(engine.log().lines().back().text, "error: /T Counter.Fail: boom");
    EXPECT_EQ(engine.registry().find("Button")->field("onClick")->print(*at("/B").getComponent<Button>()),
              "[/T:Counter.Hit, /T.Fail, /T.Hit]");
}

// Bindings are resolved while the scene loads, so a wrong name fails there and not at the first
// click.
TEST_F(Widgets, BadBindingsNameTheProblem) {
    struct Case {
        const char* binding;
        const char* error;
    };
    const Case cases[] = {
        {R"({"target": "/T:Counter", "operation": "Miss"})", "'Counter' has no operation 'Miss'"},
        {R"({"target": "/T:Label", "operation": "Hit"})", "object '/T' has no component 'Label'"},
        {R"({"target": "/T", "operation": "Miss"})", "no component of '/T' has an operation 'Miss'"},
        {R"({"target": "/Nope", "operation": "Hit"})", "no object at '/Nope'"},
        {R"({"target": "/T"})", "a binding needs an \"operation\" name"},
        {R"({"target": "/T", "operation": "Hit", "when": 1})", "unknown field 'when' of a binding"},
    };
    for (const Case& c : cases) {
        // B is the second object and Button its first component, which gives the
        // /objects/1/components/0 in the expected path.
        const std::string json = std::string(R"({"objects": [{"name": "T", "components": [{"type": "Counter"}]},
          {"name": "B", "components": [{"type": "Button", "onClick": [)") +
                                 c.binding + "]}]}]}";
        EXPECT_EQ(loadError(json), std::string("ui.json: /objects/1/components/0/onClick: item 0: ") + c.error);
    }
}

TEST_F(Widgets, RectanglesFollowAnchorsOffsetsAndScaleAboutThePivot) {
    load(std::string(R"({"objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [
      {"name": "Half", "components": [{"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [1, 0.5],
                                        "offsetMin": [10, 20], "offsetMax": [-10, -20]}], "children": [
         {"name": "Fill"},
         {"name": "Box", "components": [)") +
         rectAt(0, 0, 100, 50) + R"(]}]},
      {"name": "Grown", "scale": [2, 2, 1], "components": [)" +
         rectAt(100, 100, 100, 100) + R"(]}]}]})");
    // Half's anchors span 960..1920 by 0..540 on the 1920 x 1080 canvas; the offsets pull that in
    // to 970..1910 by 20..520. Fill has no RectTransform and takes its parent's rectangle. Box is
    // placed from Half's lower-left corner, so its max is 970 + 100, 20 + 50.
    auto rect = [&](const char* p) { return screenRect(at(p)); };
    EXPECT_EQ(rect("/C").min, Vec2(0, 0));
    EXPECT_EQ(rect("/C").max, Vec2(1920, 1080));
    EXPECT_EQ(rect("/C/Half").min, Vec2(970, 20));
    EXPECT_EQ(rect("/C/Half").max, Vec2(1910, 520));
    EXPECT_EQ(rect("/C/Half/Fill").min, rect("/C/Half").min);
    EXPECT_EQ(rect("/C/Half/Box").max, Vec2(1070, 70));
    // Scaled about its centre: 100..200 becomes 50..250.
    EXPECT_EQ(rect("/C/Grown").min, Vec2(50, 50));
    EXPECT_EQ(rect("/C/Grown").max, Vec2(250, 250));
}

// Window sizes to the 16:9 view inside them, and pointer points through it to the canvas.
TEST(WindowView, EveryWindowShapeShowsTheWhole16By9ViewAndThePointerMapsThroughIt) {
    // The view is in window pixels from the top-left corner. It is the largest 16:9 box that fits,
    // and the space left over is halved with the fraction dropped: 720 x 1280 gives a height of
    // 405 and a bar of 875 / 2, so 437.
    struct Case {
        Vec2 window;
        ViewBox view;
    } cases[] = {
        {{1280, 720}, {0, 0, 1280, 720}}, // the game's own shape
        {{960, 540}, {0, 0, 960, 540}},
        {{1920, 1200}, {0, 60, 1920, 1080}},  // 16:10 full screen: bars above and below
        {{800, 800}, {0, 175, 800, 450}},     // square
        {{720, 1280}, {0, 437, 720, 405}},    // a tall phone-shaped window
        {{2560, 1080}, {320, 0, 1920, 1080}}, // wide
        {{321, 180}, {0, 0, 320, 180}},       // one column over: the bar on the right is the odd one
        {{0, 720}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const ViewBox v = fitView(c.window);
        EXPECT_EQ(v, c.view) << c.window.x << " x " << c.window.y << ": " << v.x << ", " << v.y << ", " << v.w << " x "
                             << v.h;
        // A window without width has an empty view. The mapping then answers (0, 0), and the
        // checks below must be skipped because they divide by the view's size.
        if (v.w <= 0) {
            EXPECT_EQ(canvasFromWindow({10, 10}, c.window), Vec2(0, 0));
            continue;
        }
        // The view's corners are the canvas's corners; its middle is the canvas's middle.
        const Vec2 topLeft = canvasFromWindow({v.x, v.y}, c.window),
                   bottomRight = canvasFromWindow({v.x + v.w, v.y + v.h}, c.window);
        // Window y grows downwards and canvas y upwards, so the view's top edge is canvas y 1080
        // and its bottom edge 0.
        EXPECT_NEAR(topLeft.x, 0, 1e-3) << c.window.x;
        EXPECT_NEAR(topLeft.y, 1080, 1e-3) << c.window.x;
        EXPECT_NEAR(bottomRight.x, 1920, 1e-3) << c.window.x;
        EXPECT_NEAR(bottomRight.y, 0, 1e-3) << c.window.x;
        const Vec2 middle = canvasFromWindow(c.window * 0.5f, c.window);
        // With an odd bar the window's middle is half a pixel off the view's, so the tolerance is
        // one window pixel in canvas units. For 321 x 180 a pixel is 6 units, and 160.5 maps to
        // 963.
        EXPECT_NEAR(middle.x, 960, 1920 / v.w) << c.window.x;
        EXPECT_NEAR(middle.y, 540, 1080 / v.h) << c.window.x;
        // Back again, and a point on a bar lies off the canvas.
        const Vec2 back = windowFromCanvas({480, 270}, c.window);
        EXPECT_NEAR(back.x, v.x + v.w / 4, 1e-3);
        // A quarter of the way up the canvas is three quarters of the way down the window's view.
        EXPECT_NEAR(back.y, v.y + v.h * 3 / 4, 1e-3);
        const Vec2 f = viewFraction({v.x + v.w / 2, v.y + v.h / 4}, c.window);
        EXPECT_NEAR(f.x, 0.5f, 1e-4);
        // The fraction is measured from the view's top, in the window's direction, not the
        // canvas's.
        EXPECT_NEAR(f.y, 0.25f, 1e-4);
        if (v.y > 0) {
            // Points on a bar are not clamped: at 1920 x 1200 the window's top row is 60 pixels
            // above the view and maps to y 1140.
            EXPECT_GT(canvasFromWindow({v.x + 1, 0}, c.window).y, 1080) << c.window.y;
        }
        if (v.x > 0) {
            EXPECT_LT(canvasFromWindow({0, v.y + 1}, c.window).x, 0) << c.window.x;
        }
    }
}

TEST(LabelText, PrefixAndNumberReadAsTheirDecimalTextWhateverWasThere) {
    struct Case {
        const char* before;
        const char* prefix;
        std::int64_t number;
        const char* want;
    };
    // The old text is chosen to expose leftovers: going from 10 to 1 must drop a digit, 9 to 10
    // must add one, and a new prefix must be written even when the number stays. The Cyrillic
    // prefix takes more than one byte per letter, and INT64_MIN has no positive counterpart in 64
    // bits, so it cannot simply be negated before printing.
    const Case cases[] = {{"", "Score: ", 0, "Score: 0"},
                          {"Score: 10", "Score: ", 10, "Score: 10"},
                          {"Score: 10", "Score: ", 1, "Score: 1"},
                          {"Score: 9", "Score: ", 10, "Score: 10"},
                          {"Score: 10", "Record: ", 10, "Record: 10"},
                          {"a much longer text than the new one", "    : ", -7, "    : -7"},
                          {"Рекорд: 1", "Рекорд: ", 2147483647, "Рекорд: 2147483647"},
                          {"", "Gold earned: ", INT64_MIN, "Gold earned: -9223372036854775808"}};
    for (const Case& c : cases) {
        Label label;
        label.text = c.before;
        label.setText(c.prefix, c.number);
        EXPECT_EQ(label.text, c.want) << c.before;
    }
}

TEST_F(Widgets, NumberTextWritesItsLabelOnlyWhenTheNumberOrTheLabelChanges) {
    load(R"({ "objects": [ { "name": "A", "components": [ { "type": "Label" } ] },
                           { "name": "B", "components": [ { "type": "Label" } ] } ] })");
    // Each Ref pairs the object's reference with its Label, which is how the last check can tell
    // that B's label has died.
    const Ref<Label> a(at("/A").ref(), &comp<Label>("/A"));
    const Ref<Label> b(at("/B").ref(), &comp<Label>("/B"));
    NumberText shown;
    shown.show(a, "Score: ", 5);
    EXPECT_EQ(a->text, "Score: 5");
    a->text = "mark"; // not a writer it knows of: the same number leaves the label alone
    shown.show(a, "Score: ", 5);
    EXPECT_EQ(a->text, "mark");
    shown.show(a, "Score: ", 6);
    EXPECT_EQ(a->text, "Score: 6");
    // NumberText remembers the label as well as the number; comparing the number alone would leave
    // B blank here.
    shown.show(b, "Score: ", 6); // the same number on another label
    EXPECT_EQ(b->text, "Score: 6");
    engine.scene().destroy(at("/B"));
    engine.frame(0.02);
    // Label and number both match the last call, so there is nothing to write, yet the dead label
    // must still be noticed and not passed over as unchanged.
    EXPECT_THROW(shown.show(b, "Score: ", 6), MissingReference) << "a dead label throws as writing it does";
}
