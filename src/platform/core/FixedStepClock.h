#pragma once
#include <cstdint>

namespace tw {

// Turns the real time between two loop turns into a whole number of fixed frames, so the game advances
// by the same step whatever the display's rate: a 144 Hz display runs a frame on some turns and none on
// others, a 30 Hz one two a turn. Time that piles up past kMaxFrames (a drag of the window, a breakpoint)
// is dropped rather than played as a burst.
class FixedStepClock {
public:
    static constexpr int kMaxFrames = 8;
    explicit FixedStepClock(double step) : step_(step) {}

    // The frames due after `realSeconds` more of real time.
    int framesDue(double realSeconds) {
        if (realSeconds > 0) owed_ += realSeconds;
        int n = 0;
        while (owed_ + 1e-9 >= step_ && n < kMaxFrames) {
            owed_ -= step_;
            ++n;
        }
        if (n == kMaxFrames) owed_ = 0;
        return n;
    }
    // Real seconds until the next frame is due.
    double untilNext() const { return owed_ >= step_ ? 0 : step_ - owed_; }
    double step() const { return step_; }

private:
    double step_;
    double owed_ = 0;
};

} // namespace tw
