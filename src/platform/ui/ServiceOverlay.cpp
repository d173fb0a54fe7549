/*
 * Keeps at most one screen and one timed notice as plain state. playVideo stores an end time and a
 * callback; beginFrame counts down to that time, and either it or close, as a skip, clears the
 * screen and calls the callback once. show and playVideo are refused while a video plays, so its
 * callback is not replaced.
 */
#include "platform/ui/ServiceOverlay.h"

#include <cmath>

#include "platform/core/Time.h"

namespace tw {

bool ServiceOverlay::show(ServiceScreen screen) {
    if (videoPlaying()) return false;
    if (screen.button.empty()) screen.button = "Close";
    screen_ = std::move(screen);
    return true;
}

bool ServiceOverlay::playVideo(std::string title, double seconds, std::function<void(bool skipped)> ended) {
    if (videoPlaying()) return false;
    screen_ = ServiceScreen{};
    screen_.kind = ServiceScreen::Kind::Video;
    screen_.title = std::move(title);
    screen_.button = "Skip";
    screen_.secondsLeft = seconds;
    endsAt_ = time_.unscaledTime() + seconds;
    ended_ = std::move(ended);
    refreshCountdown();
    return true;
}

void ServiceOverlay::close() {
    const bool wasVideo = videoPlaying();
    screen_ = ServiceScreen{};
    if (wasVideo) {
        // The screen is cleared and the callback moved out before it is called, so the callback
        // can itself open a screen or start another video.
        auto ended = std::move(ended_);
        ended_ = nullptr;
        if (ended) ended(true);
    }
}

bool ServiceOverlay::click(float x, float y) {
    if (!open()) return false;
    if (x >= kButton.x && x <= kButton.x + kButton.w && y >= kButton.y && y <= kButton.y + kButton.h) close();
    return true;
}

void ServiceOverlay::beginFrame() {
    if (!videoPlaying()) return;
    screen_.secondsLeft = endsAt_ - time_.unscaledTime();
    if (screen_.secondsLeft > 1e-6) {
        refreshCountdown();
        return;
    }
    screen_ = ServiceScreen{};
    auto ended = std::move(ended_);
    ended_ = nullptr;
    if (ended) ended(false);
}

void ServiceOverlay::refreshCountdown() {
    // Rounds up: 2.3 s left shows 3. The small subtraction keeps 3.0000005 from showing 4.
    const int left = static_cast<int>(std::ceil(screen_.secondsLeft - 1e-6));
    screen_.lines = {"Reward in " + std::to_string(left < 0 ? 0 : left) + " s"};
}

void ServiceOverlay::tell(std::string line, double seconds) {
    notice_ = std::move(line);
    noticeUntil_ = time_.unscaledTime() + seconds;
}

std::string ServiceOverlay::notice() const { return time_.unscaledTime() < noticeUntil_ ? notice_ : std::string(); }

} // namespace tw
