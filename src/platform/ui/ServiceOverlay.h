#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/core/EngineModule.h"

namespace tw {

class Time;

// One screen the local providers draw over the game: a leaderboard, the list of leaderboards, the
// achievements, or the rewarded "video" with its countdown.
struct ServiceScreen {
    enum class Kind { None, Leaderboard, AllLeaderboards, Achievements, Video };
    Kind kind = Kind::None;
    std::string title;
    std::vector<std::string> lines;
    std::string button;     // "Close", or "Skip" on the video
    double secondsLeft = 0; // the video's countdown, in real seconds
};

// The providers' own overlay: at most one screen, over everything, until the player closes it (or the
// video ends). Headless nothing is drawn and the screen is state to query; the renderer draws
// screen() while open(), and the window loop hands clicks to click() first.
class ServiceOverlay : public EngineModule {
public:
    // The close / skip button, in screen fractions from the top-left corner.
    struct Box {
        float x, y, w, h;
    };
    static constexpr Box kButton{0.78f, 0.84f, 0.18f, 0.10f};

    explicit ServiceOverlay(const Time& time) : time_(time) {}

    bool open() const { return screen_.kind != ServiceScreen::Kind::None; }
    bool videoPlaying() const { return screen_.kind == ServiceScreen::Kind::Video; }
    const ServiceScreen& screen() const { return screen_; }

    // Opens a leaderboard or achievements screen in place of the one shown. Refused (false) while the
    // video plays.
    bool show(ServiceScreen screen);
    // Starts the video; `ended` gets false when the countdown runs out, true when the player skips.
    // Refused (false) while another video plays.
    bool playVideo(std::string title, double seconds, std::function<void(bool skipped)> ended);
    // The player's close button (on the video: skip).
    void close();
    // A click at (x, y) in screen fractions: true when the overlay took it (any click while open).
    bool click(float x, float y);

    // Runs the video's countdown on real (unscaled) time.
    void beginFrame() override;

    // A one-line notice for the player (drawn across the top of the frame) for `seconds` of real time, in
    // place of the one shown; notice() is empty when none is due.
    void tell(std::string line, double seconds);
    std::string notice() const;

private:
    void refreshCountdown();
    const Time& time_;
    ServiceScreen screen_;
    std::function<void(bool skipped)> ended_;
    double endsAt_ = 0; // unscaled time
    std::string notice_;
    double noticeUntil_ = 0; // unscaled time
};

} // namespace tw
