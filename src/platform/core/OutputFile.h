#pragma once
// An output file written whole or not at all (a screenshot, a recording, a trace). The bytes go to a temporary
// file made beside the path, which replaces the path only when every write, the sync and the close have worked;
// on any failure the temporary file is removed and OutputError says which file and why. A folder, a device, a
// pipe or a symbolic link at the path is refused and left as it is: an output is always a regular file of its
// own, never written through a link.
#include <array>
#include <cstddef>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>

namespace tw {

// An output could not be written. what() is "WHAT: PATH: reason".
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class OutputFile {
public:
    // Makes the temporary file, with the permissions `mode`; `what` starts the messages ("screenshot",
    // "replay"). Throws OutputError.
    OutputFile(std::string what, std::string path, unsigned mode = 0644);
    // Removes the temporary file unless commit() worked.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Throws OutputError (the temporary file is removed then).
    void write(std::string_view bytes);
    // Closes the file and puts it at the path. Throws OutputError.
    void commit();

    const std::string& path() const { return path_; }

private:
    [[noreturn]] void fail(const std::string& reason);

    std::string what_;
    std::string path_;
    std::string temp_;
    int fd_ = -1;
};

// Why `path` cannot be an output ("is a symbolic link" …); empty when it can.
std::string outputProblem(const std::string& path);

// A stream buffer writing to an OutputFile, for text made with an ostream. Its writes throw OutputError: give
// the stream `exceptions(std::ios::badbit)` so they reach the caller.
class OutputFileBuffer : public std::streambuf {
public:
    explicit OutputFileBuffer(OutputFile& file);

protected:
    int sync() override;
    int_type overflow(int_type c) override;

private:
    OutputFile& file_;
    std::array<char, 64 * 1024> buffer_{};
};

// Writes `bytes` to `path` through an OutputFile.
void writeOutputFile(const std::string& what, const std::string& path, std::string_view bytes);

} // namespace tw
