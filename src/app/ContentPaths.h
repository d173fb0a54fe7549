#pragma once
#include <string>
#include <vector>

namespace tw {

// Finds a file of the game's content ("content/settings.json") in the working folder, else in the
// source tree the program was built from. Throws DataError listing where it looked.
std::string findContentFile(const std::string& relative);
// The same over explicit folders, in order.
std::string findContentFile(const std::string& relative, const std::vector<std::string>& folders);

} // namespace tw
