#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/EngineModule.h"
#include "platform/services/Services.h"

namespace tw {

class Settings;

// What the local providers answer: whether sign-in succeeds, the network state, whether the rewarded
// video is ready and how it ends. First values come from the settings ("player.signIn", "network",
// "ads.*"); the script driver changes them:
//   engine.module<LocalOutcomes>().setSignIn(false);            // service signin fail
//   engine.module<LocalOutcomes>().setNetwork(Reachability::NotReachable);  // service network none
//   engine.module<LocalOutcomes>().setAdReady(true);            // service ad ready
//   engine.module<LocalOutcomes>().setAdResult(ShowResult::Skipped);  // service ad result skipped
// The providers read the current values at each call, so a change applies to the next request.
class LocalOutcomes : public EngineModule {
public:
    LocalOutcomes() = default;
    // Throws DataError naming the settings file and the missing or bad key.
    static LocalOutcomes fromSettings(const Settings& settings);

    void setSignIn(bool ok) { signIn_ = ok; }
    void setReportScore(bool ok) { reportScore_ = ok; }
    void setNetwork(Reachability r) { network_ = r; }
    // Forces the placement ready or not ready; until called, it is ready `adReadyAfterSeconds` after
    // the ad service's initialisation.
    void setAdReady(bool ready) { adReady_ = ready; }
    void setAdResult(ShowResult r) { adResult_ = r; }
    void setAdSupported(bool supported) { adSupported_ = supported; }

    bool signIn() const { return signIn_; }
    bool reportScore() const { return reportScore_; }
    Reachability network() const { return network_; }
    const std::optional<bool>& adReady() const { return adReady_; }
    ShowResult adResult() const { return adResult_; }
    bool adSupported() const { return adSupported_; }
    double adReadyAfterSeconds() const { return adReadyAfter_; }
    double videoSeconds() const { return videoSeconds_; }
    // Empty: the provider signs in as the system's user.
    const std::string& playerName() const { return playerName_; }

    // The words of the settings and the script: "ok"/"fail", "none"/"carrier"/"lan",
    // "finished"/"skipped"/"failed". Empty when the word is not one of them.
    static std::optional<bool> parseOk(std::string_view word);
    static std::optional<Reachability> parseNetwork(std::string_view word);
    static std::optional<ShowResult> parseResult(std::string_view word);
    static const char* name(Reachability r);
    static const char* name(ShowResult r);

private:
    bool signIn_ = true;
    bool reportScore_ = true;
    Reachability network_ = Reachability::LocalArea;
    std::optional<bool> adReady_;
    ShowResult adResult_ = ShowResult::Finished;
    bool adSupported_ = true;
    double adReadyAfter_ = 3;
    double videoSeconds_ = 5;
    std::string playerName_;
};

} // namespace tw
