/*
 * Compares each output path of a launch with the inputs and the other outputs, and throws
 * DataError at the first conflict. checkLaunchPaths gathers the paths into two lists, and sameFile
 * decides whether two names reach one file. The check has to come before any output is written,
 * since a later refusal could not bring back an overwritten input.
 */
#include "app/desktop/LaunchPaths.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/desktop/CommandLine.h"
#include "platform/core/Errors.h"
#include "platform/core/OutputFile.h"

namespace tw {

namespace {

struct Named {
    const char* option;
    std::string path;
    const char* what = ""; // an output's name in its messages, as OutputFile gives them
};

// The same file: one inode when both exist, else the same place once links and dots are resolved.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    // stat follows links, so a link and its target compare equal. The device counts too, because
    // inode numbers repeat across file systems.
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // Covers a path that stat cannot reach, such as an output not made yet: if the folder out
    // exists, out/./a.png and out/a.png still match. A path that cannot be resolved counts as
    // different.
    std::error_code ea, eb;
    const auto ca = std::filesystem::weakly_canonical(a, ea), cb = std::filesystem::weakly_canonical(b, eb);
    return !ea && !eb && ca == cb;
}

} // namespace

void checkLaunchPaths(const LaunchOptions& o) {
    std::vector<Named> inputs = {
        {"--scene", o.game.scenePath}, {"--settings", o.game.settingsPath}, {"--replay", o.replay.replayPath}};
    if (o.scriptPath != "-") inputs.push_back({"--script", o.scriptPath});
    if (o.game.storePath != ":memory:") inputs.push_back({"--store", o.game.storePath});
    const std::vector<Named> outputs = {{"--record", o.replay.recordPath, "replay"},
                                        {"--trace", o.replay.tracePath, "trace"},
                                        {"--screenshot", o.screenshotPath, "screenshot"}};
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const Named& out = outputs[i];
        if (out.path.empty()) continue;
        const std::string start = std::string(out.what) + ": " + out.path + ": ";
        if (const std::string problem = outputProblem(out.path); !problem.empty())
            throw DataError(start + problem + "; it is left as it is (" + out.option + ")");
        for (const Named& in : inputs)
            if (!in.path.empty() && sameFile(out.path, in.path))
                throw DataError(start + "is the " + in.option + " file; an output never replaces an input (" +
                                out.option + ")");
        // Looking back at earlier outputs checks each pair once: --record (i = 0) has none to
        // compare with, --screenshot (i = 2) has two.
        for (std::size_t j = 0; j < i; ++j)
            if (!outputs[j].path.empty() && sameFile(out.path, outputs[j].path))
                throw DataError(start + "is the " + outputs[j].option + " file too; each output needs a file of " +
                                "its own (" + out.option + ")");
    }
}

} // namespace tw
