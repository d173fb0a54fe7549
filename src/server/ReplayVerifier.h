#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace tw {
struct SceneDocument;
}

namespace tw::server {

struct Verdict {
    bool accepted = false;
    std::int64_t reached = 0; // the best score the replay reaches
    std::int64_t frames = 0;  // frames played
    std::string reason;       // why it was refused
};

// Plays a run's replay headless on the game's own engine and scene (as `tumbleway --replay` does) and
// tells whether it reaches the score claimed. The store starts empty but for the allowed start values
// (gold and the scene unlocks decide which landscapes can be played); the record and score always start
// at 0, so the record at the end is the best the replay itself reached.
class ReplayVerifier {
public:
    struct Limits {
        std::size_t maxBytes = 4 * 1024 * 1024;
        std::int64_t maxFrames = 60LL * 60 * 60; // an hour at 60 frames a second
    };
    ReplayVerifier(const std::string& scenePath, const std::string& settingsPath, Limits limits);
    ReplayVerifier(const std::string& scenePath, const std::string& settingsPath)
        : ReplayVerifier(scenePath, settingsPath, Limits{}) {}
    ~ReplayVerifier();

    // Never throws for a bad replay: the verdict says why it was refused.
    Verdict verify(const std::string& replayText, const nlohmann::json& start, std::int64_t claimed);
    std::uint64_t sceneDigest() const { return digest_; }
    const Limits& limits() const { return limits_; }

private:
    std::shared_ptr<const SceneDocument> scene_;
    std::string settingsPath_;
    std::uint64_t digest_ = 0;
    Limits limits_;
    std::mutex mutex_; // one engine at a time: the game keeps a few class-level values
};

} // namespace tw::server
