/*
 * Reads a path or an already open descriptor into a string, up to a byte limit. Both entry points
 * look at the descriptor with fstat and then hand it to readAll, which counts the bytes that
 * really arrive and so holds the limit even where the reported size is too small. The path variant
 * takes regular files only and closes what it opened; the descriptor variant also takes pipes and
 * leaves closing to its caller.
 */
#include "platform/data/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/Errors.h"

namespace tw {

namespace {

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// An exact multiple of 1 MiB is shown in MiB: 67108864 gives "64 MiB", while 1000 gives "1000
// bytes".
std::string sizeText(std::uintmax_t bytes) {
    if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

std::string readAll(const std::string& shownName, const std::string& shownPath, int fd, std::uintmax_t maxBytes) {
    std::string text;
    char buf[1 << 16];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) return text;
        if (n < 0) {
            // A signal interrupted the read before any data came, so it is simply tried again.
            if (errno == EINTR) continue;
            if (errno == EAGAIN) { // a pipe opened without blocking: wait for its writer
                struct stat st {};
                // Clearing O_NONBLOCK makes the next read wait for data or the end of the pipe,
                // instead of spinning here. The flag belongs to the open file description, so
                // whoever shares this end of the pipe sees the change too.
                if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
                    const int flags = ::fcntl(fd, F_GETFL);
                    if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) continue;
                }
            }
            throw DataError(shownName + ": cannot read " + shownPath + ": " + std::strerror(errno));
        }
        // Checked before appending, so text never grows past maxBytes; input of exactly maxBytes
        // still passes.
        if (text.size() + static_cast<std::size_t>(n) > maxBytes)
            throw DataError(shownName + ": " + shownPath + " is larger than " + sizeText(maxBytes));
        text.append(buf, static_cast<std::size_t>(n));
    }
}

} // namespace

std::string readWholeFile(const std::string& shownName, const std::string& path, std::uintmax_t maxBytes) {
    const std::string shown = "'" + path + "'";
    struct stat st {};
    // Looked at before opening: opening a FIFO waits for a writer, and a device may do anything when opened.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw DataError(shownName + ": " + shown + " is " + kindOf(st.st_mode) + ", not a file");
    // O_NONBLOCK keeps open from hanging if the path has become a FIFO since the stat, and
    // O_NOCTTY keeps a terminal from becoming the controlling one. A failed stat is not reported
    // above; a missing file gets its error here.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) throw DataError(shownName + ": cannot open " + shown + ": " + std::strerror(errno));
    // Closes fd on every way out, including the throws below and those from readAll.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Again on what was opened, in case the path changed in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw DataError(shownName + ": " + shown + " is " + kindOf(st.st_mode) + ", not a file");
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes)
        throw DataError(shownName + ": " + shown + " is larger than " + sizeText(maxBytes));
    return readAll(shownName, shown, fd, maxBytes);
}

std::string readWholeDescriptor(const std::string& shownName, int fd, std::uintmax_t maxBytes) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw DataError(shownName + ": cannot read standard input: " + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) throw DataError(shownName + ": standard input is a folder");
    // Only a regular file is judged by its size ahead of reading; for a pipe the limit is left to
    // readAll.
    if (S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > maxBytes)
        throw DataError(shownName + ": standard input is larger than " + sizeText(maxBytes));
    return readAll(shownName, "standard input", fd, maxBytes);
}

} // namespace tw
