#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/replay/ReplayFile.h"
#include "server/Requests.h"
#include "server/RunRules.h"

namespace tw {
struct SceneDocument;
}

namespace tw::server {

struct Verdict {
    bool accepted = false;
    std::int64_t reached = 0; // the best score the replay reaches
    std::int64_t frames = 0;  // frames played
    std::string reason;       // why it was refused
    // The store values the run ended with, and the achievements the game unlocked during it.
    std::int32_t gold = 0;
    std::int32_t round = 0;
    std::int32_t round2 = 0;
    std::vector<std::string> achievements;
    double cpuSeconds = 0; // what the check took
};

// What checks a posted run (the verifiers' workers call it from several threads at once).
class RunCheck {
public:
    virtual ~RunCheck() = default;
    // Never throws for a bad replay: the verdict says why it was refused.
    virtual Verdict verify(const std::string& replayText, std::int64_t claimed) const = 0;
};

// Plays one run's replay headless on the game's own engine and scene (as `tumbleway --replay` does) and
// tells whether it reaches the score claimed. The store starts empty but for the run's start values that
// decide what can be played (gold, the scene unlocks, the one-off rewards taken); the record and the score
// start at 0, so the record at the end is the best the run itself reached. Each call builds an engine of
// its own: any number run at once on as many threads.
class ReplayVerifier : public RunCheck {
public:
    struct Limits {
        std::size_t maxBytes = kRunInflated;
        std::int64_t maxFrames = kMaxRunFrames;
        double cpuSeconds = 60; // CPU time one check may take: four times what the longest run takes here
    };
    ReplayVerifier(const std::string& scenePath, const std::string& settingsPath, Limits limits);
    ReplayVerifier(const std::string& scenePath, const std::string& settingsPath)
        : ReplayVerifier(scenePath, settingsPath, Limits{}) {}
    ~ReplayVerifier() override;

    Verdict verify(const std::string& replayText, std::int64_t claimed) const override;
    Verdict verify(Replay replay, std::int64_t claimed) const;
    std::uint64_t sceneDigest() const { return digest_; }
    const Limits& limits() const { return limits_; }
    // The achievement identifiers of the game's settings.
    const std::set<std::string>& achievements() const { return achievements_; }

private:
    std::shared_ptr<const SceneDocument> scene_;
    std::string settingsPath_;
    std::uint64_t digest_ = 0;
    Limits limits_;
    std::set<std::string> achievements_;
};

} // namespace tw::server
