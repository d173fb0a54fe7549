/*
 * Turns the words and numbers of the settings into the outcomes the local providers answer with,
 * and enum values back into words. The parse functions report an unknown word as an empty
 * optional, and wordSetting turns that into an error with the file and key. fromSettings stops at
 * the first bad key by throwing, so no half-filled object reaches the caller.
 */
#include "platform/services/LocalOutcomes.h"

#include "platform/core/Errors.h"
#include "platform/data/Settings.h"

namespace tw {

namespace {

// `allowed` is only text for the message, so it has to be kept in step with the words `parse`
// accepts.
template <class T>
T wordSetting(const Settings& s, const char* key, std::optional<T> (*parse)(std::string_view), const char* allowed) {
    const std::string word = s.text(key);
    if (auto v = parse(word)) return *v;
    throw DataError(s.file() + ": key '" + key + "' must be one of " + allowed + " (got '" + word + "')");
}

double secondsSetting(const Settings& s, const char* key) {
    const double v = s.number(key);
    // Written as a negated comparison so that NaN is refused too; v < 0 would let it through.
    if (!(v >= 0)) throw DataError(s.file() + ": key '" + std::string(key) + "' must be a number of seconds >= 0");
    return v;
}

} // namespace

LocalOutcomes LocalOutcomes::fromSettings(const Settings& s) {
    // adReady_ stays empty here, which leaves readiness to the adReadyAfter_ delay until
    // setAdReady is called.
    LocalOutcomes o;
    o.playerName_ = s.text("player.name");
    o.signIn_ = wordSetting<bool>(s, "player.signIn", &parseOk, "ok, fail");
    o.reportScore_ = wordSetting<bool>(s, "player.reportScore", &parseOk, "ok, fail");
    o.network_ = wordSetting<Reachability>(s, "network", &parseNetwork, "none, carrier, lan");
    o.adSupported_ = s.flag("ads.supported");
    o.adReadyAfter_ = secondsSetting(s, "ads.readyAfterSeconds");
    o.videoSeconds_ = secondsSetting(s, "ads.videoSeconds");
    o.adResult_ = wordSetting<ShowResult>(s, "ads.result", &parseResult, "finished, skipped, failed");
    return o;
}

std::optional<bool> LocalOutcomes::parseOk(std::string_view w) {
    if (w == "ok") return true;
    if (w == "fail") return false;
    return std::nullopt;
}

std::optional<Reachability> LocalOutcomes::parseNetwork(std::string_view w) {
    if (w == "none") return Reachability::NotReachable;
    if (w == "carrier") return Reachability::CarrierData;
    if (w == "lan") return Reachability::LocalArea;
    return std::nullopt;
}

std::optional<ShowResult> LocalOutcomes::parseResult(std::string_view w) {
    if (w == "finished") return ShowResult::Finished;
    if (w == "skipped") return ShowResult::Skipped;
    if (w == "failed") return ShowResult::Failed;
    return std::nullopt;
}

// Gives the same words parseNetwork reads, so a value survives the round trip.
const char* LocalOutcomes::name(Reachability r) {
    switch (r) {
    case Reachability::NotReachable: return "none";
    case Reachability::CarrierData: return "carrier";
    case Reachability::LocalArea: return "lan";
    }
    return "?";
}

// These words are capitalised, so unlike the network names they are not read back by parseResult.
const char* LocalOutcomes::name(ShowResult r) {
    switch (r) {
    case ShowResult::Finished: return "Finished";
    case ShowResult::Skipped: return "Skipped";
    case ShowResult::Failed: return "Failed";
    }
    return "?";
}

} // namespace tw
