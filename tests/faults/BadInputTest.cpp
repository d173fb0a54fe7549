// Inputs the fuzzers found or that name things which are not files: each is refused with a DataError that
// names the file, never a crash or a hang.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Errors.h"
#include "platform/data/SceneLoader.h"
#include "platform/data/Settings.h"

using namespace tw;

namespace {

// Feeds texts and file paths to the settings and scene readers and compares the message of the
// DataError they throw. The two helpers turn a refusal into its message and an accepted text into
// "<no error>", so one string comparison catches both a wrong message and a missing refusal. They
// catch DataError alone: an exception of another type passes through and fails the test.
// Settings::fromFile is called directly, because the helpers take text and not a path.
std::string settingsError(const std::string& text) {
    try {
        Settings::fromText("settings.json", text);
    } catch (const DataError& e) {
        return e.what();
    }
    return "<no error>";
}

std::string sceneError(const std::string& text) {
    try {
        readSceneText("main.json", text);
    } catch (const DataError& e) {
        return e.what();
    }
    return "<no error>";
}

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        // mkdtemp writes the chosen name over the X's, so the template has to be a writable array
        // and not a string literal.
        char name[] = "/tmp/tw-badinput-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

} // namespace

TEST(BadSettingsText, IsADataErrorNamingTheFile) {
    // 400,000 characters in all: a parser that recursed once per bracket would run out of stack
    // here instead of throwing.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    // Columns count from 1 and point at the first character of the number: in the first case '1'
    // is the 15th character. Three prefixes stop after "column ", leaving the exact position open.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"ids": {"a": 1e999}})", "settings.json: line 1, column 15: number overflow parsing '1e999'"}, // fuzzer
        {"{\"ids\": " + deep + "}", "settings.json: line 1, column "},                                     // nesting
        {"{\"ids\": \"\xff\"}", "settings.json: line 1, column "}, // invalid UTF-8
        {"{\"ids\": ", "settings.json: line 1, column "},          // cut short
        {"[1, 2]", "settings.json: the top level must be an object"},
    };
    for (const auto& [text, prefix] : cases) {
        const std::string error = settingsError(text);
        // rfind with start 0 matches only at the beginning, so this is a starts-with test. The
        // text is cut to 40 characters to keep the deep case out of the failure message.
        EXPECT_EQ(error.rfind(prefix, 0), 0u) << text.substr(0, 40) << " gave: " << error;
    }
}

TEST(BadSettingsText, NumberOutOfRangeIsPlacedAtTheNumberNotAtALookAlikeText) {
    EXPECT_EQ(settingsError("{\"x\": \"-1e400\",\n \"a\": [0, -1e400]}"),
              "settings.json: line 2, column 11: number overflow parsing '-1e400'");
    EXPECT_EQ(sceneError("{\"objects\": [],\n\"scene\": 2e308}"),
              "main.json: line 2, column 10: number overflow parsing '2e308'");
}

TEST(NonRegularFiles, AreRefusedInsteadOfReadForever) {
    TempDir dir;
    const std::string fifo = (dir.path / "pipe.json").string();
    // Opening a FIFO for reading blocks until a writer appears, and none ever does here, so the
    // kind must be checked before a blocking open.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::pair<std::string, std::string>> targets = {{fifo, "a named pipe (FIFO)"}};
    // A zero device of our own (what /dev/zero is), where the test may make one.
    const std::string zero = (dir.path / "zero").string();
    // Making a device node needs privileges. Without them the list holds only the FIFO.
    if (mknod(zero.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0) targets.emplace_back(zero, "a character device");
    for (const auto& [target, kind] : targets) {
        EXPECT_EQ(sceneError(R"({"include": [")" + target + R"("]})"),
                  target + ": '" + target + "' is " + kind + ", not a file")
            << target;
        try {
            Settings::fromFile(target);
            ADD_FAILURE() << target << " was read as settings";
        } catch (const DataError& e) {
            EXPECT_NE(std::string(e.what()).find("is " + kind + ", not a file"), std::string::npos) << e.what();
        }
    }
}

// The parser would keep the last of two equal keys silently: refused, with the key's JSON pointer.
TEST(DuplicateKeys, AreRefusedWithTheFileAndTheirPointer) {
    // In a JSON pointer '/' within a key is written ~1 and '~' is written ~0, and array indexes
    // count from 0. So key "~" inside "a/b" ends the third pointer as /a~1b/~0.
    const std::pair<std::string, std::string> scenes[] = {
        {R"({"objects": [], "objects": []})", "main.json: /objects: duplicate key 'objects'"},
        {R"({"objects": [{"name": "a"}, {"name": "b", "tag": "x", "name": "c"}]})",
         "main.json: /objects/1/name: duplicate key 'name'"},
        {R"({"objects": [[1, {"k": [2, {"a/b": {"~": 1, "~": 2}}]}]]})",
         "main.json: /objects/0/1/k/1/a~1b/~0: duplicate key '~'"},
        // A long object: the twentieth key repeats the third.
        {R"({"sprites": {"s0": 0, "s1": 0, "s2": 0, "s3": 0, "s4": 0, "s5": 0, "s6": 0, "s7": 0, "s8": 0, "s9": 0,
             "s10": 0, "s11": 0, "s12": 0, "s13": 0, "s14": 0, "s15": 0, "s16": 0, "s17": 0, "s18": 0, "s2": 1}})",
         "main.json: /sprites/s2: duplicate key 's2'"},
    };
    for (const auto& [text, error] : scenes) EXPECT_EQ(sceneError(text), error) << text;
    EXPECT_EQ(settingsError(R"({"ids": {"board": "a", "board": "b"}})"),
              "settings.json: /ids/board: duplicate key 'board'");
    EXPECT_EQ(sceneError(R"({"objects": [{"name": "a"}, {"name": "a"}]})"), "<no error>")
        << "equal keys in two objects are not duplicates";
}
