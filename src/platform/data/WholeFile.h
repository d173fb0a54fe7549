#pragma once
// Reading an input file whole (scene, settings, script, replay), with one set of guards: a folder, a device, a
// pipe or a socket is refused before it is opened, and a file is read to at most `maxBytes` (a size on disk
// can lie: a file that grows, a /proc file). Every refusal is a DataError naming the file.
#include <cstdint>
#include <string>

namespace tw {

// No input of ours comes near this; a scene is a few hundred KiB, an hour's replay a few MiB.
inline constexpr std::uintmax_t kMaxInputBytes = 64u << 20;

// The bytes of the regular file at `path`. Errors read "SHOWN: 'PATH' is a folder, not a file" and so on.
std::string readWholeFile(const std::string& shownName, const std::string& path,
                          std::uintmax_t maxBytes = kMaxInputBytes);
// The bytes of an open descriptor (stdin, which may be a pipe) to its end, at most `maxBytes`.
std::string readWholeDescriptor(const std::string& shownName, int fd, std::uintmax_t maxBytes = kMaxInputBytes);

} // namespace tw
