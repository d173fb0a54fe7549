#pragma once
// One running game per store file: an exclusive advisory hold (flock) on the store file itself, taken through
// a descriptor of its own at open and let go at close. Being on the file's inode, the hold is the same whatever
// name reaches the file (a symbolic link, a hard link, another spelling of the path), and no lock file beside
// it can be deleted, replaced or linked elsewhere. The kernel lets it go when the process dies, so a killed game
// never leaves a stale hold. flock is independent of SQLite's own POSIX locks; the descriptor is closed only
// after SQLite has closed the file (closing any descriptor of a file drops the process's POSIX locks on it), by
// SQLite itself when statements of other modules keep its connection open (ProgressStore::closeConnection).
#include <cstdint>
#include <string>

namespace tw {

class StoreLock {
public:
    StoreLock() = default;
    ~StoreLock() { release(); }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    enum class Outcome {
        Held,      // this process has the store
        InUse,     // another game has it; `holder` says which; retry() takes it once that game lets go
        NotAFile,  // something other than a regular file is at the path: the store refuses it itself
        Unchecked, // the file cannot be opened to hold it now (no descriptors, no inodes …): `problem` says why
    };
    // Takes the hold for the store at `storePath` without waiting, creating an empty file when there is none
    // (an empty file is a fresh store). `holder` gets the process id of the game that has it ("" when
    // unknown), `problem` why the file could not be held.
    Outcome acquire(const std::string& storePath, std::string& holder, std::string& problem);
    // After InUse: tries again on the same descriptor; true once the hold is this process's.
    bool retry();
    void release();
    // Lets go of the descriptor without closing it: whoever takes it closes it, and with it the hold. -1 when
    // nothing is open.
    int takeDescriptor();
    bool held() const { return fd_ >= 0 && held_; }
    // The held file is the one at (device, inode).
    bool holds(std::uint64_t device, std::uint64_t inode) const;
    // The held file is the one `path` names now.
    bool holdsFileAt(const std::string& path) const;

    // The process id holding an flock on (device, inode) as the kernel lists it; "" when unknown.
    static std::string holderOf(std::uint64_t device, std::uint64_t inode);

    // A hold the platform keeps besides the file's, for the whole process: a page's lock across the tabs of
    // its origin (the page's files are its own copy, so flock cannot see another tab). While it says no, every
    // store is in use elsewhere. Main-loop use only.
    static void setOuterHold(bool (*held)()) { outerHold_ = held; }

private:
    static inline bool (*outerHold_)() = nullptr;
    int fd_ = -1;
    bool held_ = false;
};

} // namespace tw
