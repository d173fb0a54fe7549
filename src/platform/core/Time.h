#pragma once
#include <cstdint>

namespace tw {

// The engine's clocks. Game time follows the time scale; unscaled time is real frame time.
class Time {
public:
    // Frame time scaled by the time scale; inside a fixed step, the fixed step.
    float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    // This frame's real seconds exactly as given to Engine::frame (replays record it).
    double realDeltaTime() const { return realDeltaTime_; }
    // Seconds of game time, summed in double precision from the scaled frame times.
    double time() const { return gameTime_; }
    double unscaledTime() const { return unscaledTime_; }
    float timeScale() const { return timeScale_; }
    // Takes effect from the next frame.
    void setTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    void setFixedDeltaTime(float dt) { fixedDeltaTime_ = dt; }
    float maxFrameSeconds() const { return maxFrameSeconds_; }
    std::uint64_t frameCount() const { return frame_; }
    // Fixed steps run since the engine began.
    std::uint64_t fixedStepCount() const { return fixedSteps_; }

private:
    friend class Engine;
    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
    double realDeltaTime_ = 0;
    double gameTime_ = 0;
    double unscaledTime_ = 0;
    float timeScale_ = 1;
    float fixedDeltaTime_ = 0.02f;
    float maxFrameSeconds_ = 0.5f;
    double accumulator_ = 0;
    std::uint64_t frame_ = 0;
    std::uint64_t fixedSteps_ = 0;
    bool inFixedStep_ = false;
};

} // namespace tw
