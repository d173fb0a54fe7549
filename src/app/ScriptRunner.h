#pragma once
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/ScriptReader.h"

namespace tw {

class Engine;
class HeadlessLoop;
class SceneObject;
class ScriptInput;
class KeyboardInput;

// Carries out read script lines on a running engine: frames through the headless loop, everything else
// directly on the scene and the modules. Output lines go to `out`, flushed one by one.
class ScriptRunner {
public:
    ScriptRunner(Engine& engine, HeadlessLoop& loop, std::ostream& out);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Runs the lines in order until the end, `quit`, or the game asking to quit.
    // Throws ScriptError for the first line that cannot be carried out.
    void run(const std::vector<ScriptLine>& lines);
    // One line. Throws ScriptError.
    void execute(const ScriptLine& line);
    // True after `quit`, or once the game asked to quit.
    bool finished() const;

    // Writes the current frame as PNG; until set, `screenshot` fails with "renderer not available".
    using Screenshotter = std::function<void(const std::string& path)>;
    void setScreenshotter(Screenshotter s) { screenshot_ = std::move(s); }

private:
    void dispatch(const ScriptLine& line);
    void runFrames(std::int64_t count);
    void pointer(const ScriptLine& line);
    void input(const ScriptLine& line);
    void key(const ScriptLine& line);
    void setField(const ScriptLine& line);
    void callOperation(const ScriptLine& line);
    void print(const ScriptLine& line);
    void put(const ScriptLine& line);
    void printStore(const ScriptLine& line);
    void service(const ScriptLine& line);
    void emit(const std::string& text);
    SceneObject& object(const ScriptLine& line);

    Engine& engine_;
    HeadlessLoop& loop_;
    std::ostream& out_;
    std::unique_ptr<ScriptInput> input_;      // made at the first axis, hold or free
    std::unique_ptr<KeyboardInput> keyboard_; // made at the first key, keydown or keyup
    Screenshotter screenshot_;
    bool quit_ = false;
};

} // namespace tw
