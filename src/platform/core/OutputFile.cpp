/*
 * Writes an output under a temporary name beside its target and renames it into place in commit(),
 * so the target's name holds either what was there before or the complete new file. Without a
 * successful commit() the destructor or fail() removes the temporary file. Both go by the same
 * state: a negative fd_ means closed, and an empty temp_ means there is nothing to remove.
 * OutputFileBuffer collects stream output and passes it to write().
 */
#include "platform/core/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace tw {

namespace {

// Why nothing may be written at `path`: what stands there is not a regular file (a link counts as itself,
// never as what it points at). nullptr when the path is free or holds a regular file.
const char* notAFile(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return nullptr;
    if (S_ISLNK(st.st_mode)) return "is a symbolic link (an output is never written through one)";
    if (S_ISDIR(st.st_mode)) return "is a folder";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "is a device";
    if (S_ISFIFO(st.st_mode)) return "is a named pipe (FIFO)";
    return "is not a regular file";
}

} // namespace

OutputFile::OutputFile(std::string what, std::string path, unsigned mode)
    : what_(std::move(what)), path_(std::move(path)) {
    if (path_.empty()) throw OutputError(what_ + ": no file name given");
    if (const char* problem = notAFile(path_)) throw OutputError(what_ + ": " + path_ + ": " + problem);
    // The same folder keeps the later rename within one file system, and mkostemp needs the six X
    // at the end to fill in.
    temp_ = path_ + ".partial-XXXXXX";
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        temp_.clear();
        throw OutputError(what_ + ": " + path_ + ": cannot create the file: " + std::strerror(error));
    }
    ::fchmod(fd_, static_cast<mode_t>(mode)); // mkstemp makes it private
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

// Leaves fd_ and temp_ cleared before throwing, so the destructor does not close or remove a
// second time.
void OutputFile::fail(const std::string& reason) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    throw OutputError(what_ + ": " + path_ + ": " + reason);
}

void OutputFile::write(std::string_view bytes) {
    if (fd_ < 0) fail("the file is closed");
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(std::string("cannot write: ") + std::strerror(errno));
        }
        // The system may take only part of the bytes: if 4 of 10 are written, the loop goes on
        // with the other 6.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void OutputFile::commit() {
    if (fd_ < 0) fail("the file is closed");
    // The data is flushed before the rename gives it the final name. EINVAL is let through, as it
    // means the file does not support syncing.
    if (::fsync(fd_) != 0 && errno != EINVAL) fail(std::string("cannot write: ") + std::strerror(errno));
    // fd_ is given up before the close, so a failing close does not make fail() close the same
    // number again.
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) fail(std::string("cannot write: ") + std::strerror(errno));
    if (const char* problem = notAFile(path_)) fail(problem); // something else took the name meanwhile
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) fail(std::string("cannot write: ") + std::strerror(errno));
    // The temporary name no longer exists after the rename, so the destructor has nothing to
    // remove.
    temp_.clear();
}

std::string outputProblem(const std::string& path) {
    const char* problem = notAFile(path);
    return problem ? problem : std::string();
}

OutputFileBuffer::OutputFileBuffer(OutputFile& file) : file_(file) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

// A failed write leaves as the exception from write(), not as a return of -1.
int OutputFileBuffer::sync() {
    file_.write(std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase())));
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return 0;
}

OutputFileBuffer::int_type OutputFileBuffer::overflow(int_type c) {
    sync();
    if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
    // A call with eof only flushes; not_eof keeps its result from being read as a failure.
    return traits_type::not_eof(c);
}

void writeOutputFile(const std::string& what, const std::string& path, std::string_view bytes) {
    OutputFile file(what, path);
    file.write(bytes);
    file.commit();
}

} // namespace tw
