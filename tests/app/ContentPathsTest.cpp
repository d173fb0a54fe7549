/*
 * Checks the search for a content file across a list of root folders, using a temporary tree that
 * the test builds and removes. The process id in its name keeps simultaneous runs apart.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/ContentPaths.h"
#include "platform/core/Errors.h"

using namespace tw;
namespace fs = std::filesystem;

TEST(ContentPaths, TheFirstFolderHoldingTheFileWinsAndAMissOnesListsWhereItLooked) {
    const fs::path root = fs::temp_directory_path() / ("tw_content_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "work/content");
    fs::create_directories(root / "source/content");
    fs::create_directories(root / "folder/content/settings.json"); // a folder of that name does not count
    std::ofstream(root / "source/content/settings.json") << "{}";
    const std::string work = (root / "work").string(), source = (root / "source").string(),
                      folder = (root / "folder").string();

    // `folder` has only a directory of that name and `work` an empty content folder, so the search
    // must reach the third root.
    EXPECT_EQ(findContentFile("content/settings.json", {folder, work, source}),
              (root / "source/content/settings.json").string());
    // With the file now in both roots, the earlier one in the list must win.
    std::ofstream(root / "work/content/settings.json") << "{}";
    EXPECT_EQ(findContentFile("content/settings.json", {work, source}), (root / "work/content/settings.json").string());
    try {
        findContentFile("content/scenes/main.json", {work, source});
        // Reached only when nothing was thrown, which would otherwise let the test pass.
        ADD_FAILURE() << "found a missing file";
    } catch (const DataError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "content/scenes/main.json: not found (looked in " + work + ", " + source + ")");
    }
    fs::remove_all(root);
}
