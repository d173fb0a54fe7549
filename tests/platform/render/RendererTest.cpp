#include <gtest/gtest.h>

#include <SDL_image.h>

#include <filesystem>

#include "RenderFixture.h"
#include "platform/core/Errors.h"
#include "platform/render/Shape.h"
#include "platform/render/ShapeGeometry.h"

using namespace tw;
using tw::test::kCameraObject;

namespace {

struct WorldRender : ::testing::Test, tw::test::RenderFixture {
    void scene(const std::string& objects) {
        load(std::string(R"({"objects": [)") + kCameraObject + ", " + objects + "]}");
    }
};

std::string shape(const std::string& name, float x, float y, float z, const std::string& fields) {
    return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(x) + ", " + std::to_string(y) + ", " +
           std::to_string(z) + R"(], "components": [{"type": "Shape", )" + fields + "}]}";
}

float polygonArea(const std::vector<Vec2>& p) {
    float a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) a += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
    return std::abs(a) / 2;
}

} // namespace

TEST_F(WorldRender, NearShapesCoverFarOnesWhateverTheSceneOrder) {
    // The near red square comes first in the scene, the far blue one after it.
    scene(shape("Near", 0, 0, 0, R"("size": [4, 4], "color": "#ff0000")") + ", " +
          shape("Far", 0, 0, 10, R"("size": [80, 40], "color": "#0000ff")"));
    EXPECT_EQ(draw(160, 90), 0xff0000u);
    EXPECT_EQ(at(20, 90), 0x0000ffu);
    // Equal distances keep scene order: the later one is on top.
    scene(shape("A", 0, 0, 0, R"("size": [4, 4], "color": "#ff0000")") + ", " +
          shape("B", 0, 0, 0, R"("size": [4, 4], "color": "#00ff00")"));
    EXPECT_EQ(draw(160, 90), 0x00ff00u);
}

TEST_F(WorldRender, AHigherDrawLayerLiesOverNearerShapes) {
    // The runner stands behind a near tree but on a higher layer: it shows, and the tree shows around it.
    scene(shape("Runner", 0, 0, 5, R"("size": [4, 4], "color": "#ff0000", "drawLayer": 1)") + ", " +
          shape("Tree", 0, 0, 0, R"("size": [20, 20], "color": "#00ff00")"));
    EXPECT_EQ(draw(160, 90), 0xff0000u);
    EXPECT_EQ(at(160 + 40, 90), 0x00ff00u);
    engine.scene().findByPath("/Runner")->getComponent<Shape>()->drawLayer = 0;
    EXPECT_EQ(draw(160, 90), 0x00ff00u);
}

TEST_F(WorldRender, PerspectiveShrinksWithDistanceAndFollowsTheCamera) {
    // A 10-unit square at distance 10 spans half the picture's height (90 px); at distance 20 a quarter.
    scene(shape("Sq", 0, 0, 0, R"("size": [10, 10], "color": "#ffffff")"));
    draw(0, 0);
    EXPECT_NEAR(painted(0, 0, 320, 180), 90 * 90, 400);
    engine.scene().findByPath("/Sq")->setPosition({0, 0, 10});
    draw(0, 0);
    EXPECT_NEAR(painted(0, 0, 320, 180), 45 * 45, 200);
    // Moving the camera right moves the picture left; turned away, nothing is drawn at all.
    SceneObject& cam = *engine.scene().findByPath("/Main Camera");
    cam.setPosition({10, 0, -10});
    draw(0, 0);
    EXPECT_GT(painted(0, 0, 160, 180), 0);
    EXPECT_EQ(painted(200, 0, 320, 180), 0);
    cam.setLocalRotation(eulerDegrees({0, 180, 0}));
    EXPECT_EQ(draw(160, 90), kBackground);
    EXPECT_EQ(frame->renderer().worldShapesDrawn(), 0u);
}

TEST_F(WorldRender, EachKindFillsItsOwnOutline) {
    scene(shape("Sky", 0, 0, 5, R"("shape": "gradient", "size": [60, 30], "color": "#ffffff", "color2": "#000080")") +
          ", " + shape("Sun", -5, 0, 0, R"("shape": "ellipse", "size": [8, 8], "color": "#ffff00")") + ", " +
          // An L: the notch at the upper right stays empty.
          shape("Ell", 5, 0, 0,
                R"("shape": "polygon", "size": [8, 8], "color": "#00ff00",
                   "points": [[0, 0], [1, 0], [1, 0.5], [0.5, 0.5], [0.5, 1], [0, 1]])"));
    draw(0, 0);
    // Gradient: light at the top, dark blue at the bottom.
    const std::uint32_t top = at(160, 2), bottom = at(160, 177);
    EXPECT_GT(top & 0xff, 0xf0u);
    EXPECT_GT((top >> 16) & 0xff, 0xe0u);
    EXPECT_LT((bottom >> 16) & 0xff, 0x20u);
    // Ellipse: centre filled, bounding-box corner not (it shows the sky).
    EXPECT_EQ(at(160 - 45, 90), 0xffff00u);
    EXPECT_NE(at(160 - 45 - 30, 90 - 30), 0xffff00u);
    // Polygon: lower left arm and upper left arm filled, the notch not.
    EXPECT_EQ(at(160 + 45 - 9, 90 + 9), 0x00ff00u);
    EXPECT_EQ(at(160 + 45 - 9, 90 - 9), 0x00ff00u);
    EXPECT_NE(at(160 + 45 + 9, 90 - 9), 0x00ff00u);
}

TEST_F(WorldRender, AShapeChangedBetweenFramesIsDrawnAsItIsNow) {
    // The outline worked out in one frame serves the next only while nothing it depends on changed. At distance
    // 10 one unit is 9 pixels.
    scene(shape("S", 0, 0, 0, R"("shape": "ellipse", "size": [8, 8], "color": "#ff0000")"));
    Shape& s = *engine.scene().findByPath("/S")->getComponent<Shape>();
    EXPECT_EQ(draw(160, 90), 0xff0000u);
    EXPECT_EQ(at(160 + 50, 90), kBackground);
    s.color = {0, 1, 0, 1};
    EXPECT_EQ(draw(160, 90), 0x00ff00u);
    s.size = {16, 16};
    EXPECT_EQ(draw(160 + 50, 90), 0x00ff00u);
    // A polygon: the lower left half of its box, then the upper right half.
    s.shape = ShapeKind::Polygon;
    s.points = {{0, 0}, {1, 0}, {0, 1}};
    EXPECT_EQ(draw(160 - 50, 90 + 50), 0x00ff00u);
    EXPECT_EQ(at(160 + 50, 90 - 50), kBackground);
    s.points = {{1, 0}, {1, 1}, {0, 1}};
    EXPECT_EQ(draw(160 + 50, 90 - 50), 0x00ff00u);
    EXPECT_EQ(at(160 - 50, 90 + 50), kBackground);
    // A gradient's bottom colour.
    s.shape = ShapeKind::Gradient;
    s.color2 = {0, 0, 1, 1};
    engine.scene().findByPath("/S")->setLocalRotation(eulerDegrees({0, 0, 30})); // drawn as triangles
    draw(0, 0);
    s.color2 = {1, 0, 0, 1};
    EXPECT_GT((draw(160, 90 + 40) >> 16) & 0xff, 0x60u);
}

TEST_F(WorldRender, HiddenObjectsDisabledShapesAndBadPolygonsDrawNothing) {
    scene(
        shape("Off", 0, 0, 0, R"("size": [4, 4], "color": "#ff0000")") + ", " +
        shape("Disabled", 0, 0, 0, R"("size": [4, 4], "color": "#00ff00")") + ", " +
        shape("Two", 0, 0, 0, R"("shape": "polygon", "size": [4, 4], "color": "#0000ff", "points": [[0, 0], [1, 1]])"));
    engine.scene().findByPath("/Off")->setActive(false);
    engine.scene().findByPath("/Disabled")->components()[0]->setEnabled(false);
    EXPECT_EQ(draw(160, 90), kBackground);
}

TEST_F(WorldRender, AnUnknownShapeIsALoadErrorNamingTheField) {
    try {
        scene(shape("Bad", 0, 0, 0, R"("shape": "star")"));
        FAIL() << "loaded";
    } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find("shape"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("rect, ellipse, polygon, gradient"), std::string::npos) << e.what();
    }
}

TEST(Triangulate, CoversTheWholePolygonInEitherWinding) {
    const std::vector<std::vector<Vec2>> polygons = {
        {{0, 0}, {1, 0}, {1, 1}, {0, 1}},                 // square
        {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, // L
        {{0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}, {0, 0}}, // the L clockwise
        {{0, 0}, {3, 0}, {3, 3}, {2, 1}, {1, 3}, {0, 3}}, // a deep notch
        {{0, 0},
         {0, 2},
         {1, 2},
         {1, 1},
         {2, 1},
         {2, 3},
         {3, 3},
         {3, 0},
         {2, 0},
         {1, 0}}, // towers, corners on straight edges
    };
    for (const auto& p : polygons) {
        const std::vector<int> idx = triangulate(p);
        ASSERT_FALSE(idx.empty());
        float sum = 0;
        for (std::size_t i = 0; i < idx.size(); i += 3)
            sum += polygonArea({p[static_cast<std::size_t>(idx[i])], p[static_cast<std::size_t>(idx[i + 1])],
                                p[static_cast<std::size_t>(idx[i + 2])]});
        EXPECT_NEAR(sum, polygonArea(p), 1e-4);
    }
    EXPECT_TRUE(triangulate({{0, 0}, {1, 1}}).empty());
}

TEST_F(WorldRender, ScreenshotsAreWrittenAsPngOrFailNamingThePath) {
    scene(shape("Sq", 0, 0, 0, R"("size": [4, 4], "color": "#ff0000")"));
    draw(0, 0);
    const std::string path = (std::filesystem::temp_directory_path() / "tw_render_test.png").string();
    frame->savePng(path);
    SDL_Surface* back = IMG_Load(path.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->w, 320);
    EXPECT_EQ(back->h, 180);
    SDL_FreeSurface(back);
    std::filesystem::remove(path);
    try {
        frame->savePng("/no/such/folder/x.png");
        FAIL() << "saved";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/no/such/folder/x.png"), std::string::npos);
    }
}
