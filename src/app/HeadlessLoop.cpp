#include "app/HeadlessLoop.h"

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "platform/core/Engine.h"

namespace tw {

HeadlessLoop::HeadlessLoop(Engine& engine, double fps) : engine_(engine) { setFps(fps); }

void HeadlessLoop::setFps(double fps) {
    if (!(fps > 0) || !std::isfinite(fps)) throw std::invalid_argument("fps must be a number above 0");
    fps_ = fps;
}

void HeadlessLoop::oneFrame() { engine_.frame(frameSeconds()); }

std::int64_t HeadlessLoop::runFrames(std::int64_t count) {
    std::int64_t done = 0;
    while (done < count && !engine_.quitRequested() && !stopped()) {
        oneFrame();
        ++done;
    }
    return done;
}

std::int64_t HeadlessLoop::framesFor(double seconds) const {
    const double exact = seconds * fps_;
    const double frames = std::ceil(exact - 1e-9 * std::max(1.0, exact));
    if (frames < 0) return 0;
    // Not finite (1e308 s, or fps 1e300 times run 1e300) or beyond any count: the most there is, which callers
    // refuse; casting such a double would be undefined.
    if (!(frames <= 1e18)) return static_cast<std::int64_t>(1e18);
    return static_cast<std::int64_t>(frames);
}

void HeadlessLoop::runPaced(const std::atomic<bool>& stop) {
    using Clock = std::chrono::steady_clock;
    const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frameSeconds()));
    auto due = Clock::now();
    while (!stop.load() && !engine_.quitRequested() && !stopped()) {
        oneFrame();
        due += step;
        const auto now = Clock::now();
        // After a stall, carry on from now instead of racing to catch up.
        if (due < now - step) due = now;
        std::this_thread::sleep_until(due);
    }
}

} // namespace tw
