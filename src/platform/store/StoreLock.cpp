/*
 * Keeps two running games off the same store with an exclusive flock on a small file beside it.
 * acquire() opens that file, locks it without waiting and keeps the descriptor in fd_ until
 * release() closes it. The winner writes its process id there, and a loser reads it through
 * readHolder().
 */
#include "platform/store/StoreLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tw {

namespace {

std::string readHolder(int fd) {
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return {};
    std::string text(buf, static_cast<std::size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    // Text other than digits counts as unknown: "4711\n" gives "4711", "47x" gives "".
    return text.find_first_not_of("0123456789") == std::string::npos ? text : std::string();
}

} // namespace

StoreLock::Outcome StoreLock::acquire(const std::string& storePath, std::string& holder, std::string& problem) {
    // flock belongs to the open descriptor, so a second acquire() on the same path would otherwise
    // meet this object's own hold and report InUse.
    release();
    holder.clear();
    problem.clear();
    const std::string path = lockPath(storePath);
    // O_NONBLOCK: a FIFO planted at the name must not hang the launch; O_NOFOLLOW: nor a link lead elsewhere.
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    bool writable = true;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | flags, 0644);
    // flock also works on a read-only descriptor, so an existing lock file can still be checked
    // here.
    if (fd < 0 && (errno == EROFS || errno == EACCES)) {
        writable = false;
        fd = ::open(path.c_str(), O_RDONLY | flags);
    }
    if (fd < 0) {
        problem = "cannot open " + path + ": " + std::strerror(errno);
        return Outcome::Unchecked;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        problem = path + " is not a regular file";
        return Outcome::Unchecked;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because the read and the close below may change errno.
        const int error = errno;
        if (error == EWOULDBLOCK) holder = readHolder(fd);
        ::close(fd);
        if (error == EWOULDBLOCK) return Outcome::InUse;
        problem = "cannot lock " + path + ": " + std::strerror(error);
        return Outcome::Unchecked;
    }
    if (writable) {
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const ssize_t n = ::pwrite(fd, pid.data(), pid.size(), 0); // only a hint for the next
        }
    }
    fd_ = fd;
    return Outcome::Held;
}

void StoreLock::release() {
    if (fd_ < 0) return;
    ::close(fd_); // closing the only descriptor lets the hold go
    fd_ = -1;
}

} // namespace tw
