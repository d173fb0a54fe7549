#pragma once
#include <string>

namespace tw {

// Where the online provider keeps the player's token: a file only the owner may read, or (no path) memory for
// the session. Read with the output rule's checks: only a regular file of one name (never through a symbolic
// link, never a FIFO, a device or a hard link to some other file), at most kMaxBytes, one line of token
// characters; written through a temporary file in the same folder, owner-only, renamed over the old one.
class TokenFile {
public:
    static constexpr std::size_t kMaxBytes = 4096;

    explicit TokenFile(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }

    struct Loaded {
        std::string token;   // empty when there is none
        std::string problem; // why what is at the path was not read ("" when it was, or when there is nothing)
    };
    Loaded load() const;
    // "" when saved, else why not.
    std::string save(const std::string& token) const;

private:
    std::string path_;
};

} // namespace tw
