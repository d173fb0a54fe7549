#pragma once
// One running game per store file: an exclusive hold (flock) on PATH.lock beside the store, taken at open and
// let go at close. The kernel lets it go when the process dies, so a killed game never leaves a stale hold;
// the small lock file itself stays, holding the process id of the last game that had the store.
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
        InUse,     // another process (or another store of this one) has it; `holder` says which
        Unchecked, // the lock file cannot be made or read here (a read-only place): nobody can write the store
    };
    // Takes the hold for the store at `storePath` without waiting. `holder` gets the process id written by
    // the game that has it ("" when unknown), `problem` why a hold could not be checked.
    Outcome acquire(const std::string& storePath, std::string& holder, std::string& problem);
    void release();
    bool held() const { return fd_ >= 0; }

    static std::string lockPath(const std::string& storePath) { return storePath + ".lock"; }

private:
    int fd_ = -1;
};

} // namespace tw
