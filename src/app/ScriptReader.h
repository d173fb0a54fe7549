#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Errors.h"

namespace tw {

// Every command of the script language. The reader turns text into these; the runner carries them out.
enum class ScriptCommand {
    Fps,
    Frames,
    Run,
    Click,
    Press,
    Release,
    Key,
    KeyDown,
    KeyUp,
    Axis,
    Hold,
    Free,
    Show,
    Hide,
    Destroy,
    Set,
    Call,
    Put,
    Print,
    Store,
    Timescale,
    Volume,
    Objects,
    Count,
    Log,
    ServiceSignIn,
    ServiceNetwork,
    ServiceAdReady,
    ServiceAdResult,
    ServiceCalls,
    Screenshot,
    Quit,
};

// A target as written: "Menu/Play", or "Menu/Play:Button.interactable" with a type and a member
// (a field or an operation).
struct ScriptTarget {
    std::string text;   // everything as written, for the output
    std::string path;   // "/Canvas/Menu/Play" or a suffix "Menu/Play"
    std::string type;   // empty for a bare object
    std::string member; // empty for a bare object
    bool hasMember() const { return !type.empty(); }
};

// One command line, checked: the right number of arguments, numbers that are numbers, known words.
struct ScriptLine {
    int line = 0;
    ScriptCommand command = ScriptCommand::Quit;
    ScriptTarget target; // click, press, release, show, hide, destroy, set, call, print
    std::vector<std::string>
        words;                // axis/button/store/count/key names, put key, screenshot path, set value, service words
    double number = 0;        // fps F, run S, axis V
    std::int64_t integer = 0; // frames N, put's integer
    bool text = false;        // put: the value was quoted (words[1] holds it)
};

// A line the reader or the runner refused. what() is "script:LINE: error: MESSAGE".
class ScriptError : public InputError {
public:
    ScriptError(int line, const std::string& message);
    int line() const { return line_; }
    const std::string& message() const { return message_; }

private:
    int line_;
    std::string message_;
};

// Parses script text; knows nothing of the engine, so it can be fed any bytes on its own.
class ScriptReader {
public:
    // Every command of the text, in order. Throws ScriptError for the first bad line.
    static std::vector<ScriptLine> read(std::string_view text);
    // One line; false for a blank or comment-only line. Throws ScriptError.
    static bool readLine(std::string_view text, int line, ScriptLine& out);
    // The most frames one command may run.
    static constexpr std::int64_t kMaxFrames = 2147483647;
};

} // namespace tw
