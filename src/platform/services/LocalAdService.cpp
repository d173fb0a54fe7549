/*
 * Simulates rewarded ads with outcomes decided by LocalOutcomes. After initialize() the placement
 * becomes ready by elapsed real time or by a fixed answer; show() then plays a video on the
 * overlay, whose end is turned into a result. Every result, early failures included, goes through
 * deliver() and the Services queue, so the caller's function does not run inside show().
 */
#include "platform/services/LocalAdService.h"

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/services/LocalOutcomes.h"
#include "platform/ui/ServiceOverlay.h"

namespace tw {

LocalAdService::LocalAdService(Services& services, const LocalOutcomes& outcomes, ServiceOverlay& overlay,
                               const Time& time, Log& log)
    : services_(services), outcomes_(outcomes), overlay_(overlay), time_(time), log_(log) {}

bool LocalAdService::isSupported() const { return outcomes_.adSupported(); }

void LocalAdService::initialize(const std::string& gameId, bool testMode) {
    services_.record("ads.initialize " + gameId + (testMode ? " true" : " false"));
    if (!isSupported()) {
        log_.write("services: ads are not supported here; initialisation ignored");
        return;
    }
    if (initialized_) return; // a repeat changes nothing
    if (gameId.empty()) {
        log_.write("services: ads: initialisation with an empty game identifier ignored");
        return;
    }
    initialized_ = true;
    gameId_ = gameId;
    testMode_ = testMode;
    initializedAt_ = time_.unscaledTime();
}

bool LocalAdService::isReady(const std::string& placement) const {
    if (!initialized_ || !isSupported() || placement != kPlacement || overlay_.videoPlaying()) return false;
    // A readiness set in the outcomes overrides the waiting time, but not the checks above.
    if (outcomes_.adReady()) return *outcomes_.adReady();
    // The small margin absorbs rounding in the clock: with a start at 2.0 and a wait of 3, a time
    // of 4.9999995 already counts as ready.
    return time_.unscaledTime() - initializedAt_ + 1e-6 >= outcomes_.adReadyAfterSeconds();
}

void LocalAdService::show(const std::string& placement, std::function<void(ShowResult)> result) {
    services_.record("ads.show " + placement);
    // A Failed outcome is answered without playing a video.
    if (!isReady(placement) || outcomes_.adResult() == ShowResult::Failed) {
        deliver(std::move(result), ShowResult::Failed);
        return;
    }
    // Each video gets its own number, so the posted skip below closes this one and not a later
    // video that has started meanwhile.
    const std::uint64_t video = ++videos_;
    overlay_.playVideo("Rewarded video", outcomes_.videoSeconds(),
                       [this, result = std::move(result)](bool skipped) mutable {
                           deliver(std::move(result), skipped ? ShowResult::Skipped : ShowResult::Finished);
                       });
    if (outcomes_.adResult() == ShowResult::Skipped) {
        // The player presses skip in the next frame.
        services_.post(
            [this, video] {
                if (videos_ == video && overlay_.videoPlaying()) overlay_.close();
            },
            nullptr);
    }
}

void LocalAdService::deliver(std::function<void(ShowResult)> result, ShowResult r) {
    services_.post([result = std::move(result), r] {
        // The caller may pass an empty function; calling that would throw std::bad_function_call.
        if (result) result(r);
    });
}

} // namespace tw
