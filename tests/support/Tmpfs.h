/*
 * Mounts a small in-memory filesystem for one scope, so a test can meet a full or read-only disk.
 * Construction reports a failed mount through `problem()` instead of throwing, so callers check
 * `mounted()` before relying on the limits.
 */
#pragma once
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace tw::test {

// A tmpfs of a few KiB (and, when `inodes` is given, that many files at most) mounted on a folder for the test's
// life (root only); unmounted whatever happens.
class Tmpfs {
public:
    Tmpfs(std::filesystem::path dir, int kib, int inodes = 0) : dir_(std::move(dir)) {
        std::filesystem::create_directories(dir_);
        if (::geteuid() != 0) {
            problem_ = "mounting a tmpfs needs root";
            return;
        }
        // With kib 64 and inodes 10 this gives "size=64k,mode=0755,nr_inodes=10".
        std::string options = "size=" + std::to_string(kib) + "k,mode=0755";
        if (inodes > 0) options += ",nr_inodes=" + std::to_string(inodes);
        if (::mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            problem_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~Tmpfs() {
        // A plain unmount fails while a file inside is still open; the lazy detach then takes the
        // folder out of the tree at once.
        if (mounted_ && ::umount2(dir_.c_str(), 0) != 0) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& problem() const { return problem_; }
    const std::filesystem::path& dir() const { return dir_; }
    bool setReadOnly(bool readOnly) {
        // A remount replaces the flags, so nosuid and nodev are repeated or they would be dropped.
        const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
        return ::mount(nullptr, dir_.c_str(), nullptr, flags, nullptr) == 0;
    }
    std::uint64_t freeBytes() const {
        struct statvfs s {};
        if (::statvfs(dir_.c_str(), &s) != 0) return 0;
        // `f_bavail` counts units of `f_frsize`: 16 free at 4096 give 65536 bytes.
        return static_cast<std::uint64_t>(s.f_bavail) * s.f_frsize;
    }

private:
    std::filesystem::path dir_;
    bool mounted_ = false;
    std::string problem_;
};

} // namespace tw::test
