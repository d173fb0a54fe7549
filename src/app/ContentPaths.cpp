/*
 * Finds a content file by trying folders in order, the current directory before the source tree,
 * and returns the first match.
 */
#include "app/ContentPaths.h"

#include <filesystem>

#include "platform/core/Errors.h"

namespace tw {

std::string findContentFile(const std::string& relative) {
    return findContentFile(relative, {std::filesystem::current_path().string(), TW_SOURCE_DIR});
}

std::string findContentFile(const std::string& relative, const std::vector<std::string>& folders) {
    std::string looked;
    for (const std::string& folder : folders) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / relative;
        std::error_code ec;
        // With the error code, a folder that cannot be examined counts as a miss instead of
        // throwing.
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
        looked += (looked.empty() ? "" : ", ") + folder;
    }
    throw DataError(relative + ": not found (looked in " + looked + ")");
}

} // namespace tw
