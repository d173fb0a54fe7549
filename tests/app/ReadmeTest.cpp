/*
 * Compares the README's text with the shipped settings file, so renaming a setting in only one of
 * them fails the test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "platform/data/Settings.h"

using namespace tw;

// Whatever the README calls "the setting `a.b`" is in the settings file the game ships with.
TEST(Readme, EverySettingItNamesIsInTheShippedSettings) {
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/README.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    const Settings settings = Settings::fromFile(std::string(TW_SOURCE_DIR) + "/content/settings.json");
    // The name needs at least one dot, and `\s+` also matches a line break before it.
    const std::regex named(R"(setting\s+`([A-Za-z0-9_]+(\.[A-Za-z0-9_]+)+)`)");
    int found = 0;
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), named); it != std::sregex_iterator();
         ++it, ++found)
        EXPECT_TRUE(settings.has((*it)[1].str())) << (*it)[1].str();
    // Without this check, a README that could not be read would pass with no matches.
    EXPECT_GT(found, 0) << "the README names the settings it explains";
}
