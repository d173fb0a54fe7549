/*
 * Draws small scenes of UI canvases and compares single pixels, or counts of painted ones, with
 * the expected colours. A test adds canvases as JSON text with canvas(), build() wraps that text
 * into a scene and loads it, and draw() renders the scene and returns one pixel. After that at()
 * and painted() read the same picture without rendering again, so a change made to a component
 * shows only after another draw.
 */
#include <gtest/gtest.h>

#include "../ui/UiFixture.h"
#include "RenderFixture.h"
#include "platform/ui/OnScreenInput.h"

using namespace tw;
using tw::test::rectAt;

namespace {

// 320 × 180 pixels show the 1920 × 1080 canvas: one pixel is six canvas units.
struct UiRender : ::testing::Test, tw::test::RenderFixture {
    // Only adds text, and nothing is loaded until build(). The children are JSON objects already
    // joined by commas, and the comma between canvases goes in from the second canvas on.
    void canvas(const std::string& name, int order, const std::string& children) {
        canvases += std::string(canvases.empty() ? "" : ", ") + R"({"name": ")" + name +
                    R"(", "components": [{"type": "Canvas", "sortOrder": )" + std::to_string(order) +
                    R"(}], "children": [)" + children + "]}";
    }
    // The world text goes in front of the canvases as it stands, so when canvases follow it must
    // end with its own comma.
    void build(const std::string& world = "") {
        // The boxes of "bars" are fractions of the image's box: across 320 pixels the red part
        // covers x 0 to 80 and the blue part 240 to 320, leaving the middle empty.
        load(R"({"sprites": {"dot": {"shape": "circle", "color": "#00ff00"},
                             "fade": {"shape": "gradient", "color": "#ffffff", "color2": "#000000"},
                             "bars": {"shape": "none", "parts": [{"box": [0, 0, 0.25, 1], "color": "#ff0000"},
                                                                 {"box": [0.75, 0, 1, 1], "color": "#0000ff"}]}},
               "objects": [)" +
             world + canvases + "]}");
    }
    // Keeps its text after build(), so a test that wants a second, separate scene must clear it
    // first.
    std::string canvases;
};

// The extra text may hold several components separated by commas, and it need not be an Image: the
// label tests pass a Label here.
std::string image(const std::string& name, int x, int y, int w, int h, const std::string& extra) {
    return R"({"name": ")" + name + R"(", "components": [)" +
           rectAt(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)) + ", " +
           extra + "]}";
}

} // namespace

TEST_F(UiRender, CanvasesStackBySortOrderAndObjectsInHierarchyOrder) {
    // "Top" comes first in the scene but sorts above "Bottom".
    canvas("Top", 5, image("T", 0, 0, 960, 1080, R"({"type": "Image", "color": "#ff0000"})"));
    // In pixels, Top covers x 0 to 160, Bottom's blue the whole width and Over x 250 to 320. So x
    // 40 tests the order of the canvases, x 200 shows blue alone and x 300 tests the order of
    // siblings.
    canvas("Bottom", 0,
           image("B", 0, 0, 1920, 1080, R"({"type": "Image", "color": "#0000ff"})") + ", " +
               image("Over", 1500, 0, 420, 1080, R"({"type": "Image", "color": "#ffffff"})"));
    build();
    EXPECT_EQ(draw(40, 90), 0xff0000u);
    EXPECT_EQ(at(200, 90), 0x0000ffu);
    EXPECT_EQ(at(300, 90), 0xffffffu); // a later sibling over an earlier one
    // The canvas's lower-left origin: a rectangle at the bottom of the canvas is at the bottom of the picture.
    canvases.clear();
    // 60 canvas units are 10 pixels, so the strip fills rows 170 to 179. Pixel rows count from the
    // top, which puts row 178 inside it and row 2 far outside.
    canvas("C", 0, image("Low", 0, 0, 1920, 60, R"({"type": "Image", "color": "#ffffff"})"));
    build();
    EXPECT_EQ(draw(160, 178), 0xffffffu);
    EXPECT_EQ(at(160, 2), kBackground);
}

TEST_F(UiRender, GroupOpacityFadesEverythingUnderIt) {
    canvas("C", 0,
           R"({"name": "G", "components": [{"type": "CanvasGroup", "alpha": 0.5}], "children": [)" +
               image("W", 0, 0, 1920, 1080, R"({"type": "Image", "color": "#ffffff"})") + "]}");
    build();
    const std::uint32_t half = draw(160, 90);
    // White at half opacity gives 0.5 × 255, about 128, in the blue channel; the margin of 3
    // leaves room for rounding.
    EXPECT_NEAR(static_cast<int>(half & 0xff), 128, 3);
    engine.scene().findByPath("/C/G")->getComponent<CanvasGroup>()->alpha = 0;
    EXPECT_EQ(draw(160, 90), kBackground);
    // Opacity goes back to 1 first, so that only the inactive canvas can explain the empty
    // picture.
    engine.scene().findByPath("/C/G")->getComponent<CanvasGroup>()->alpha = 1;
    engine.scene().findByPath("/C")->setActive(false);
    EXPECT_EQ(draw(160, 90), kBackground);
}

TEST_F(UiRender, SpritesGiveTheOutlineAndColourTimesTheImageColour) {
    // The circle has a radius of 90 pixels round (160, 90) and so spans x 70 to 250, while Fade
    // covers x 0 to 100. Pixel 260 lies outside both, and pixel 50 shows Fade alone.
    canvas("C", 0,
           image("Dot", 0, 0, 1920, 1080, R"({"type": "Image", "sprite": "dot"})") + ", " +
               image("Fade", 0, 0, 600, 1080, R"({"type": "Image", "sprite": "fade", "color": "#ff0000"})"));
    build();
    EXPECT_EQ(draw(160, 90), 0x00ff00u);       // the circle's middle
    EXPECT_EQ(at(160 + 100, 90), kBackground); // beside the circle inscribed in the wide box
    // One row in from each end of the gradient, where the colour is close to the end colour but
    // need not equal it; hence the limits below instead of exact values.
    const std::uint32_t top = at(50, 1), bottom = at(50, 178);
    EXPECT_GT((top >> 16) & 0xff, 0xf0u); // red top: white × red
    EXPECT_EQ(top & 0xffff, 0u);
    EXPECT_LT((bottom >> 16) & 0xff, 0x10u);
}

TEST_F(UiRender, LabelsDrawTheirTextIncludingCyrillicInTheirBox) {
    if (!frame->renderer().text().hasFont()) GTEST_SKIP() << "no DejaVu Sans on this machine";
    for (std::uint32_t letter : {0x420u, 0x435u, 0x43au, 0x43eu, 0x440u, 0x434u}) // Рекорд
        EXPECT_TRUE(frame->renderer().text().hasGlyph(letter)) << letter;
    // The box is x 100 to 220 and about y 66.7 to 113.3 in pixels; the counted area below rounds
    // this outwards to whole rows.
    canvas(
        "C", 0,
        image("L", 600, 400, 720, 280, R"({"type": "Label", "text": "Рекорд: 12", "size": 120, "color": "#ffffff"})"));
    build();
    // The returned pixel is not needed here; the call renders the picture that painted() then
    // counts.
    draw(0, 0);
    const int inside = painted(100, 66, 220, 114);
    EXPECT_GT(inside, 200);
    // The whole picture holds as many painted pixels as the box alone, so none can lie outside it.
    EXPECT_EQ(painted(0, 0, 320, 180), inside) << "text outside its box";
    // Left alignment moves the text to the box's left edge.
    engine.scene().findByPath("/C/L")->getComponent<Label>()->alignment = "left";
    draw(0, 0);
    // Looks only at the first ten pixel columns of the box.
    EXPECT_GT(painted(100, 66, 110, 114), 0);
}

TEST_F(UiRender, OnScreenControlsHideWhileAKeyboardOrGamepadIsUsed) {
    // The extra text carries two components, so one object is both the visible image and the
    // joystick. It covers x 0 to 100 and y 80 to 180, which contains the pixel read below.
    canvas("C", 0, image("Stick", 0, 0, 600, 600, R"({"type": "Image", "color": "#ffffff"}, {"type": "Joystick"})"));
    build();
    EXPECT_EQ(draw(50, 150), 0xffffffu);
    // The same scene is drawn again with nothing changed but the flag for a keyboard or gamepad in
    // use.
    EXPECT_EQ(draw(50, 150, true), kBackground);
}

TEST_F(UiRender, SpritePartsFillTheirBoxesOverTheirFirstShape) {
    canvas("C", 0, image("Icon", 0, 0, 1920, 1080, R"({"type": "Image", "sprite": "bars"})"));
    build();
    EXPECT_EQ(draw(20, 90), 0xff0000u);
    EXPECT_EQ(at(300, 90), 0x0000ffu);
    EXPECT_EQ(at(160, 90), kBackground); // "none": nothing of its own between the parts
}

TEST_F(UiRender, AnOutlinedLabelStaysVisibleOnABackdropOfItsOwnColour) {
    if (!frame->renderer().text().hasFont()) GTEST_SKIP() << "no DejaVu Sans on this machine";
    canvas("C", 0,
           image("Back", 0, 0, 1920, 1080, R"({"type": "Image", "color": "#ffffff"})") + ", " +
               image("L", 600, 400, 720, 280,
                     R"({"type": "Label", "text": "Score: 12", "size": 120, "color": "#ffffff"})"));
    build();
    draw(0, 0);
    // Reads the blue channel alone, which is enough because backdrop, text and outline are white,
    // black or a mix of the two. It looks at the picture drawn last, so each change needs a draw()
    // before it is called.
    auto dark = [&] { // pixels clearly darker than the backdrop
        int n = 0;
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 320; ++x) n += (at(x, y) & 0xff) < 0xc0;
        return n;
    };
    // Proves that the dark pixels counted later come from the outline and not from the text
    // itself.
    EXPECT_EQ(dark(), 0); // white on white: gone
    engine.scene().findByPath("/C/L")->getComponent<Label>()->outline = {0, 0, 0, 1};
    draw(0, 0);
    EXPECT_GT(dark(), 150);
}

TEST_F(UiRender, AWorldViewDrawsAHiddenSubtreeInsideItsBoxOnly) {
    // The tile covers x 160 to 320. From a distance of 10 with a 90 degree view, 2 × 10 × tan 45°
    // = 20 world units are visible, so a shape of size 100 more than fills it.
    canvas("C", 0,
           image("Tile", 960, 0, 960, 1080,
                 R"({"type": "WorldView", "root": "/Land", "eye": [0, 0, -10], "fieldOfView": 90})"));
    // The landscape's root is hidden (not in play); its own shapes show in the tile, a hidden child's do not.
    build(
        R"({"name": "Land", "active": false, "components": [{"type": "Shape", "size": [100, 100], "color": "#ff0000"}],
              "children": [{"name": "Off", "active": false, "components": [{"type": "Shape", "size": [100, 100], "color": "#00ff00"}]}]}, )");
    // The hidden child is green and just as large, so drawing it as well would spoil the pure red.
    EXPECT_EQ(draw(240, 90), 0xff0000u);
    EXPECT_EQ(at(80, 90), kBackground);                  // outside the tile, clipped
    EXPECT_EQ(frame->renderer().worldShapesDrawn(), 0u); // the world itself shows nothing: no camera, root hidden
}

TEST_F(UiRender, TheButtonUnderTheMouseIsDrawnLighter) {
    canvas("C", 0,
           image("B", 0, 0, 960, 1080, R"({"type": "Image", "color": "#804020"})") + ", " +
               image("Other", 960, 0, 960, 1080, R"({"type": "Image", "color": "#804020"})"));
    build();
    const SceneObject* b = engine.scene().findByPath("/C/B");
    // The object under the mouse is passed in directly, so no pointer position has to be worked
    // out. Other has the same colour and shows what an image looks like without the mouse over it.
    frame->draw(engine, false, b);
    const std::uint32_t lit = at(80, 90), plain = at(240, 90);
    EXPECT_EQ(plain, 0x804020u);
    // The limits lie above the image's own 0x80 red and 0x20 blue, so both channels must have
    // become lighter.
    EXPECT_GT((lit >> 16) & 0xff, 0x90u);
    EXPECT_GT(lit & 0xff, 0x40u);
}
