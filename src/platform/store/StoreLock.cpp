/*
 * Keeps an exclusive flock on the store file itself, through one descriptor that stays open as
 * long as the hold is wanted. acquire() opens the file and makes the first attempt by way of
 * retry(); when another holder has it, the descriptor stays open so that later retry() calls need
 * only repeat the flock. The hold belongs to the opened inode, not to the path, so the two
 * identity checks compare device and inode numbers.
 */
#include "platform/store/StoreLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

namespace tw {

std::string StoreLock::holderOf(std::uint64_t device, std::uint64_t inode) {
    // Lines like "3: FLOCK  ADVISORY  WRITE 4242 08:01:131090 0 EOF" (a waiting lock has "->" after the number).
    std::ifstream locks("/proc/locks");
    // Device 8:1 with inode 131090 gives "08:01:131090": the device numbers are in hex, the inode
    // in decimal.
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu", major(static_cast<dev_t>(device)),
                  minor(static_cast<dev_t>(device)), static_cast<unsigned long long>(inode));
    std::string line;
    for (int n = 0; n < 4096 && std::getline(locks, line); ++n) {
        std::istringstream fields(line);
        std::string number, kind, advisory, mode, pid, file;
        fields >> number >> kind;
        if (kind == "->") fields >> kind;
        fields >> advisory >> mode >> pid >> file;
        if (kind == "FLOCK" && mode == "WRITE" && file == wanted &&
            pid.find_first_not_of("0123456789") == std::string::npos)
            return pid;
    }
    return {};
}

StoreLock::Outcome StoreLock::acquire(const std::string& storePath, std::string& holder, std::string& problem) {
    release();
    holder.clear();
    problem.clear();
    // O_NONBLOCK: a FIFO at the name must not hang the launch. A link is followed on purpose: the hold is on
    // the file the store is, whatever name leads to it.
    const int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(storePath.c_str(), O_RDWR | O_CREAT | flags, 0644);
    // flock needs no write access, so a file that can only be read can still be held.
    if (fd < 0 && (errno == EROFS || errno == EACCES || errno == EPERM || errno == EISDIR))
        fd = ::open(storePath.c_str(), O_RDONLY | flags);
    if (fd < 0) {
        if (errno == EISDIR || errno == ENXIO) return Outcome::NotAFile; // a folder; a socket
        problem = std::string("cannot open it to hold it: ") + std::strerror(errno);
        return Outcome::Unchecked;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Outcome::NotAFile;
    }
    fd_ = fd;
    if (retry()) return Outcome::Held;
    // retry() leaves errno at EWOULDBLOCK both for a taken flock and for a refusing outerHold_;
    // any other value means the lock could not be tried.
    if (errno != EWOULDBLOCK) {
        problem = std::string("cannot hold it: ") + std::strerror(errno);
        release();
        return Outcome::Unchecked;
    }
    // The descriptor stays open here; holder is empty when no line of /proc/locks matches.
    holder = holderOf(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino));
    return Outcome::InUse;
}

bool StoreLock::retry() {
    if (fd_ < 0) return false;
    if (held_) return true;
    if (outerHold_ && !outerHold_()) {
        errno = EWOULDBLOCK;
        return false;
    }
    held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    return held_;
}

bool StoreLock::holds(std::uint64_t device, std::uint64_t inode) const {
    struct stat st {};
    return held() && ::fstat(fd_, &st) == 0 && static_cast<std::uint64_t>(st.st_dev) == device &&
           static_cast<std::uint64_t>(st.st_ino) == inode;
}

// False once the path leads to another inode, even though the old file is still locked.
bool StoreLock::holdsFileAt(const std::string& path) const {
    struct stat st {};
    return held() && ::stat(path.c_str(), &st) == 0 &&
           holds(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino));
}

// The caller now owns the descriptor and must close it; the flock lasts until then, and release()
// no longer touches it.
int StoreLock::takeDescriptor() {
    held_ = false;
    return std::exchange(fd_, -1);
}

void StoreLock::release() {
    if (fd_ < 0) return;
    ::close(fd_); // closing the only descriptor lets the hold go
    fd_ = -1;
    held_ = false;
}

} // namespace tw
