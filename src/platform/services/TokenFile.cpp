/*
 * Loads and saves a token kept as the first line of a small file. load opens the file, checks the
 * opened descriptor, reads a bounded amount and accepts only a line of token characters. An empty
 * path means no storage: load gives an empty result and save does nothing.
 */
#include "platform/services/TokenFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/OutputFile.h"

namespace tw {

namespace {

// What the server hands out: printable ASCII without spaces.
bool tokenText(const std::string& s) {
    if (s.empty()) return false;
    // Unsigned, so bytes from 0x80 up compare as large values and are refused.
    for (unsigned char c : s)
        if (c <= 0x20 || c >= 0x7F) return false;
    return true;
}

} // namespace

TokenFile::Loaded TokenFile::load() const {
    Loaded out;
    if (path_.empty()) return out;
    // O_NOFOLLOW makes a symbolic link fail with ELOOP, and O_NONBLOCK keeps the open from waiting
    // on a pipe without a writer.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // A missing file is no problem, just no token yet.
        if (errno == ENOENT) return out;
        out.problem = errno == ELOOP ? "is a symbolic link" : std::string("cannot be read: ") + std::strerror(errno);
        return out;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) out.problem = "is not a regular file";
    else if (st.st_nlink != 1) out.problem = "has other names (hard links)";
    else if (static_cast<std::size_t>(st.st_size) > kMaxBytes) out.problem = "is larger than a token file can be";
    std::string bytes;
    if (out.problem.empty()) {
        // One byte more than allowed, so a file that grew after fstat is still noticed.
        bytes.resize(kMaxBytes + 1);
        const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), 0);
        if (n < 0) out.problem = std::string("cannot be read: ") + std::strerror(errno);
        else if (static_cast<std::size_t>(n) > kMaxBytes) out.problem = "is larger than a token file can be";
        bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    ::close(fd);
    if (!out.problem.empty()) return out;
    const std::string line = bytes.substr(0, bytes.find('\n'));
    if (line.empty()) return out;
    if (!tokenText(line)) {
        out.problem = "does not hold a token";
        return out;
    }
    out.token = line;
    return out;
}

std::string TokenFile::save(const std::string& token) const {
    if (path_.empty()) return {};
    try {
        // Mode 0600 leaves the token readable and writable by its owner only.
        OutputFile file("token", path_, 0600);
        file.write(token + "\n");
        file.commit();
    } catch (const OutputError& e) {
        return e.what();
    }
    return {};
}

} // namespace tw
