#pragma once
// An output file written whole or not at all (a screenshot, a recording). The bytes go to a temporary file
// beside the path, which replaces the path only when every write and the close have worked; on any failure the
// temporary file is removed and OutputError says which file and why. A folder, a device or a pipe at the path
// is refused and left as it is.
#include <cstddef>
#include <stdexcept>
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
    // Makes the temporary file; `what` starts the messages ("screenshot", "replay"). Throws OutputError.
    OutputFile(std::string what, std::string path);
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

// Writes `bytes` to `path` through an OutputFile.
void writeOutputFile(const std::string& what, const std::string& path, std::string_view bytes);

} // namespace tw
