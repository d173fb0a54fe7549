#pragma once
#include <SDL.h>

#include <functional>
#include <memory>

#include "platform/core/FixedStepClock.h"

namespace tw {

class Engine;
class ScreenModule;
class WindowControls;

// The page's side of the game: the canvas is SDL's window, its events go through WindowControls, the
// page's animation frames drive the engine, the sound goes through SdlAudioOutput and the progress file
// is kept in IndexedDB after each frame (BrowserStorage).
class PageLoop {
public:
    PageLoop();
    ~PageLoop();
    PageLoop(const PageLoop&) = delete;
    PageLoop& operator=(const PageLoop&) = delete;

    // SDL's video on the canvas; false after one line on stderr.
    bool open();
    // Lends the engine the canvas's renderer, and reads the canvas's events for it.
    void attach(Engine& engine);
    // The player's first touch, click or key (the page calls it from that event): the sound device opens
    // now, or at attach() if that is still to come. Browsers keep a sound device opened before silent, and
    // opening one costs the first frames a fifth of a second.
    void startSound();
    // From now on each animation frame is one engine frame.
    void run();

    // Runs `work` (a script's frames, not drawn); the picture then shows the end state and stands still
    // until resume().
    void hold(const std::function<void()>& work);
    void resume();
    // The page went out of sight: keys let go, a running game paused as when a window loses focus, and
    // the progress written now. Nothing before attach().
    void away();
    // True once a frame has run.
    bool ready() const { return ready_; }
    // The mean time spent on each of the last frames, in milliseconds (0 before the first).
    double meanFrameMs() const;

private:
    static constexpr int kMeanFrames = 120;
    static constexpr double kMaxPixelRatio = 2;
    void tick();
    void followCanvasSize();
    void drawHeld();

    Engine* engine_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    ScreenModule* screen_ = nullptr;
    std::unique_ptr<WindowControls> controls_;
    bool ready_ = false;
    bool soundWanted_ = false, soundOpen_ = false;
    bool held_ = false; // after a script: the picture stands still until resume()
    double last_ = 0;   // ms of the previous animation frame
    FixedStepClock clock_;
    double spent_[kMeanFrames] = {};
    int spentCount_ = 0, spentAt_ = 0;
    int pixelWidth_ = 0, pixelHeight_ = 0; // the canvas's backing store
    bool sizeChanged_ = true;              // the window changed since the canvas's box was read
};

} // namespace tw
