#pragma once
// Store files for the store's tests: bytes in and out, files that are not our store, what was moved aside,
// and the "store: " lines of a log.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/store/Database.h"
#include "platform/store/StoreLock.h"

namespace tw::test {

// True while another process holds the store file at `path` (a running game's hold, as the kernel lists it;
// read from /proc/locks, so the look itself never takes the hold from a game that is starting).
inline bool heldElsewhere(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    const std::string pid =
        StoreLock::holderOf(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino));
    return !pid.empty() && pid != std::to_string(::getpid());
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Bytes that never start with an SQLite header.
inline std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() & 0xff);
    bytes[0] = 'X';
    return bytes;
}

// Runs `sql` on the file directly, as another program would (through the SQLite the game uses).
inline void execOn(const std::string& path, const std::string& sql) {
    Database db;
    db.open(path);
    db.exec(sql);
}

// Files moved aside beside `storePath`: NAME.corrupt-* without the companions.
inline std::vector<std::filesystem::path> asideFiles(const std::string& storePath) {
    namespace fs = std::filesystem;
    std::vector<fs::path> found;
    const std::string prefix = fs::path(storePath).filename().string() + ".corrupt-";
    for (const auto& entry : fs::directory_iterator(fs::path(storePath).parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        if (name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal")) continue;
        found.push_back(entry.path());
    }
    return found;
}

// The lines of `text` that start with "store: ".
inline std::vector<std::string> storeLinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (line.rfind("store: ", 0) == 0) lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

inline std::vector<std::string> storeLinesOf(const Log& log) {
    std::vector<std::string> lines;
    for (const auto& line : log.lines())
        if (line.text.rfind("store: ", 0) == 0) lines.push_back(line.text);
    return lines;
}

} // namespace tw::test
