/*
 * Asks a screenshot writer to look for its font before any picture is wanted, then has it write
 * the same picture twice and reads the PNG back with libpng. A counter inside the font callback
 * shows that both pictures share one search, and the count of bright pixels shows that the found
 * font reached the label.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "../ui/UiFixture.h"
#include "RenderFixture.h"
#include "platform/render/ScreenshotWriter.h"

using namespace tw;

// With --screenshot the font is looked for while the run goes on, once, and the picture's text uses it.
TEST(ScreenshotWriter, FindsTheFontAheadOnceAndDrawsItsTextWithIt) {
    const std::string font = locateFont(nullptr);
    if (font.empty()) GTEST_SKIP() << "no DejaVu Sans on this machine";
    tw::test::RenderFixture fixture(32, 18);
    fixture.load(R"({"objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [{"name": "L",
        "components": [)" +
                 tw::test::rectAt(0, 0, 1920, 1080) +
                 R"(, {"type": "Label", "text": "W", "size": 700, "color": "#ffffff"}]}]}]})");
    // Atomic because the search may run on another thread while the loop below polls the count.
    std::atomic<int> searches{0};
    RenderOptions options;
    options.background = {0, 0, 0, 1};
    options.findFont = [&] {
        ++searches;
        return font;
    };
    ScreenshotWriter writer(fixture.engine, options, 320, 180);
    writer.findFontAhead();
    // Waits at least five seconds in total for the search to start, and leaves as soon as it has.
    for (int i = 0; i < 5000 && searches.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(searches.load(), 1) << "the search did not start before the picture was asked for";

    char folder[] = "/tmp/tw-shot-writer-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/shot.png";
    writer.write(path);
    writer.write(path);
    EXPECT_EQ(searches.load(), 1);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
    image.format = PNG_FORMAT_GRAY;
    std::vector<png_byte> gray(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, gray.data(), 0, nullptr)) << image.message;
    int lit = 0;
    // White text on a black background: a gray value above 128 counts as lit.
    for (png_byte g : gray) lit += g > 128;
    EXPECT_GT(lit, 100) << "the label's text was not drawn";
    std::filesystem::remove_all(folder);
}
