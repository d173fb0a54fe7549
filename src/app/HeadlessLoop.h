#pragma once
#include <atomic>
#include <cstdint>

namespace tw {

class Engine;

// Runs the engine without a window at a fixed frame time of 1/fps seconds.
class HeadlessLoop {
public:
    explicit HeadlessLoop(Engine& engine, double fps = 60);

    // fps must be above 0.
    void setFps(double fps);
    double fps() const { return fps_; }
    double frameSeconds() const { return 1.0 / fps_; }

    // Runs up to `count` frames as fast as they compute; stops early once the game asks to quit.
    // Returns the frames run.
    std::int64_t runFrames(std::int64_t count);
    // The frames `seconds` of game time take at the current fps: ceil(seconds × fps), with float noise
    // (0.1 s at 30 fps) not rounding up to an extra frame.
    std::int64_t framesFor(double seconds) const;
    // Runs at the pace of the wall clock until the game asks to quit or `stop` turns true.
    void runPaced(const std::atomic<bool>& stop);

    // Once `stop` turns true (a signal), runFrames() and runPaced() return before the next frame.
    void setStop(const std::atomic<bool>* stop) { stop_ = stop; }
    bool stopped() const { return stop_ && stop_->load(); }

private:
    void oneFrame();

    Engine& engine_;
    double fps_ = 60;
    const std::atomic<bool>* stop_ = nullptr;
};

} // namespace tw
