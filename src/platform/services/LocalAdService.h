#pragma once
#include <cstdint>
#include <string>

#include "platform/services/Services.h"

namespace tw {

class Log;
class LocalOutcomes;
class ServiceOverlay;
class Time;

// The advertising provider of this build: one placement, "rewardedVideo", ready a few (real) seconds
// after initialisation; showing it plays a full-screen countdown on the ServiceOverlay that the player may
// skip. The result is queued on Services and delivered once, in a later frame. LocalOutcomes decide
// whether ads are supported, when the placement is ready, and how the video ends.
class LocalAdService : public AdService {
public:
    static constexpr const char* kPlacement = "rewardedVideo";

    LocalAdService(Services& services, const LocalOutcomes& outcomes, ServiceOverlay& overlay, const Time& time,
                   Log& log);

    bool isSupported() const override;
    bool isInitialized() const override { return initialized_; }
    void initialize(const std::string& gameId, bool testMode) override;
    bool isReady(const std::string& placement) const override;
    void show(const std::string& placement, std::function<void(ShowResult)> result) override;

    const std::string& gameId() const { return gameId_; }
    bool testMode() const { return testMode_; }

private:
    void deliver(std::function<void(ShowResult)> result, ShowResult r);

    Services& services_;
    const LocalOutcomes& outcomes_;
    ServiceOverlay& overlay_;
    const Time& time_;
    Log& log_;
    bool initialized_ = false;
    std::string gameId_;
    bool testMode_ = false;
    double initializedAt_ = 0;
    std::uint64_t videos_ = 0;
};

} // namespace tw
