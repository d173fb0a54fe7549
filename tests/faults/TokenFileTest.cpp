// The online token file keeps the output rule both ways: it is read only from a regular file of one name, of a
// token's size, and written through a temporary file in the same folder; whatever else stands at its path is
// neither read (its first line would go to the server as the bearer token) nor written through, and never hangs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <functional>
#include <string>

#include "../support/StoreFiles.h"
#include "ChildProcess.h"
#include "platform/services/TokenFile.h"

using tw::TokenFile;
using tw::test::readFile;
using tw::test::TempFolder;
using tw::test::writeFile;
namespace fs = std::filesystem;

namespace {

struct NotAToken {
    const char* name;
    const char* says;
    std::function<bool(const fs::path& at, const fs::path& folder)> make;
};
void PrintTo(const NotAToken& c, std::ostream* os) { *os << c.name; }

const NotAToken kNotTokens[] = {
    {"Fifo", "is not a regular file",
     [](const fs::path& p, const fs::path&) { return ::mkfifo(p.c_str(), 0600) == 0; }},
    {"ZeroDevice", "is not a regular file",
     [](const fs::path& p, const fs::path&) { return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0; }},
    {"LinkToAFileOfTheUser", "is a symbolic link",
     [](const fs::path& p, const fs::path& folder) {
         fs::create_symlink(folder / "letter.txt", p);
         return true;
     }},
    {"HardLinkToAFileOfTheUser", "has other names",
     [](const fs::path& p, const fs::path& folder) {
         fs::create_hard_link(folder / "letter.txt", p);
         return true;
     }},
    {"TooLarge", "is larger than a token file can be",
     [](const fs::path& p, const fs::path&) {
         writeFile(p, "tok" + std::string(TokenFile::kMaxBytes, 'x') + "\n");
         return true;
     }},
    {"NotAToken", "does not hold a token",
     [](const fs::path& p, const fs::path&) {
         writeFile(p, "\x1b[2Jtoken with spaces\n");
         return true;
     }},
};

class TokenFileTest : public ::testing::TestWithParam<NotAToken> {
protected:
    TempFolder folder{"tw-token"};
};

TEST_P(TokenFileTest, IsNeitherReadNorWrittenThrough) {
    const NotAToken& thing = GetParam();
    writeFile(folder.path / "letter.txt", "secret-first-line\nmore\n");
    const fs::path p = folder.path / "online-token";
    if (!thing.make(p, folder.path)) GTEST_SKIP() << "cannot make " << thing.name << " here";
    struct stat before {};
    ASSERT_EQ(::lstat(p.c_str(), &before), 0);

    const TokenFile file(p.string());
    const TokenFile::Loaded loaded = file.load();
    EXPECT_EQ(loaded.token, "");
    EXPECT_NE(loaded.problem.find(thing.says), std::string::npos) << loaded.problem;

    const std::string saved = file.save("new-token");
    EXPECT_EQ(readFile(folder.path / "letter.txt"), "secret-first-line\nmore\n");
    struct stat after {};
    ASSERT_EQ(::lstat(p.c_str(), &after), 0);
    if (S_ISREG(before.st_mode)) { // a name of its own now, with the new token; the other name's file untouched
        EXPECT_EQ(saved, "");
        EXPECT_EQ(after.st_nlink, 1u);
        EXPECT_EQ(file.load().token, "new-token");
    } else {
        EXPECT_NE(saved, "") << "wrote through " << thing.name;
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
    }
    for (const auto& e : fs::directory_iterator(folder.path))
        EXPECT_EQ(e.path().filename().string().find(".partial"), std::string::npos) << e.path();
}

INSTANTIATE_TEST_SUITE_P(Things, TokenFileTest, ::testing::ValuesIn(kNotTokens),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TokenFile, IsKeptOwnerOnlyAndReadBack) {
    TempFolder folder{"tw-token"};
    const TokenFile file((folder.path / "online-token").string());
    EXPECT_EQ(file.load().token, "");
    EXPECT_EQ(file.load().problem, "") << "no file yet is no fault";
    ASSERT_EQ(file.save("abc.DEF-123"), "");
    struct stat st {};
    ASSERT_EQ(::stat(file.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(file.load().token, "abc.DEF-123");
}

} // namespace
