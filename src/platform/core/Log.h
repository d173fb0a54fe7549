#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// One line of the log, with the frame it was written in.
struct LogLine {
    std::uint64_t frame = 0;
    std::string text;
    bool problem = false; // a warning or an error
};

// The engine's text log. The newest lines are kept (for the script driver's `log` command and tests) and,
// unless muted, printed to stderr; a window that is not verbose prints only the problems (warnings and
// errors), the log keeping every line all the same. Engine lines carry a subsystem prefix ("store: ",
// "scene: "); the game's own lines carry none.
class Log {
public:
    void write(std::string_view text) { add(text, false); }
    // Something went wrong but the game goes on: a file moved aside, a refused address, an error caught.
    void warn(std::string_view text) { add(text, true); }
    void setFrame(std::uint64_t frame) { frame_ = frame; }
    void setEcho(bool echo) { echo_ = echo; }
    void setEchoProblemsOnly(bool only) { echoProblemsOnly_ = only; }

    const std::vector<LogLine>& lines() const { return lines_; }
    // Lines written since the previous call (the script's `log` command).
    std::vector<LogLine> takeNew();

private:
    void add(std::string_view text, bool problem);
    // Keeps memory bounded in long runs: past this many lines only the newest half survives. A long run
    // reports scores about twice a second: a hundred thousand kept lines were 8 MB after eight hours; a
    // thousand cover any script's stretch between two `log` commands.
    static constexpr std::size_t kCapacity = 1000;
    std::vector<LogLine> lines_;
    std::size_t readPos_ = 0;
    std::uint64_t frame_ = 0;
    bool echo_ = true;
    bool echoProblemsOnly_ = false;
};

} // namespace tw
