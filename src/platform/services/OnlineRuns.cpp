/*
 * Turns each stretch between two scene loads into a run that can be posted. A ticket is asked for
 * ahead of need, a scene load takes it and restarts the recorder on its seed, and the next scene
 * clear writes the replay to the outbox and posts it. The worker's jobs touch nothing here but
 * shared_, under its mutex; timersPhase picks up what they left there and does the outbox, log and
 * notice work on the main loop. A run stays in the outbox, first unposted and then posted, until
 * an answer settles it.
 */
#include "platform/services/OnlineRuns.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/RunStep.h"
#include "platform/replay/ReplayRecorder.h"
#include "platform/services/OnlineAnswers.h"
#include "platform/services/OnlineGameServices.h"
#include "platform/ui/ServiceOverlay.h"

namespace tw {

namespace {

using nlohmann::json;

constexpr auto kOutcomeEvery = std::chrono::seconds(2);

// A missing key, a body that is no object and a value that is no string all read as empty, so
// callers test only for emptiness.
std::string textOf(const json& j, const char* key) {
    return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}

std::optional<std::int64_t> intOf(const std::vector<ReplayStartValue>& values, const std::string& key) {
    for (const auto& v : values)
        if (v.key == key)
            if (const auto* n = std::get_if<std::int32_t>(&v.value)) return *n;
    return std::nullopt;
}

// What the run changed besides its score: gold, the landscapes opened, the rewards taken.
bool changedBesides(const std::vector<ReplayStartValue>& a, const std::vector<ReplayStartValue>& b,
                    const std::string& scoreKey) {
    // Works on copies and compares them entry by entry, so both snapshots must list their values
    // in the same order.
    auto without = [&](std::vector<ReplayStartValue> v) {
        std::erase_if(v, [&](const ReplayStartValue& x) { return x.key == scoreKey; });
        return v;
    };
    return without(a) != without(b);
}

} // namespace

OnlineRuns::OnlineRuns(Engine& engine, OnlineGameServices& provider, Database* db, Config config)
    : engine_(engine), provider_(provider), config_(std::move(config)), outbox_(db, engine.log()) {
    askTicket(); // with the kept token, so the launch's first run can have one
}

OnlineRuns::~OnlineRuns() = default;

// Before this call recorder_ is null and startRun returns at once, so scene loads until then start
// nothing and the first run has to be started here.
void OnlineRuns::attach(ReplayRecorder& recorder, std::function<std::vector<ReplayStartValue>()> startValues,
                        std::string scoreKey, std::function<bool()> runBegun) {
    recorder_ = &recorder;
    startValues_ = std::move(startValues);
    scoreKey_ = std::move(scoreKey);
    runBegun_ = std::move(runBegun);
    startRun();
}

// Must come before onSceneLoaded: startRun overwrites current_ and start_ and restarts the
// recorder, which holds the only full replay of the run that ends here.
void OnlineRuns::onSceneCleared() {
    if (!closed_) endRun(false);
}

void OnlineRuns::onSceneLoaded() {
    if (!closed_) startRun();
}

// Keeps at most one ticket in hand and one request under way; asking is set under the same lock as
// the test, so repeated calls do not ask twice.
void OnlineRuns::askTicket() {
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->ticket || shared_->asking) return;
        shared_->asking = true;
    }
    provider_.runJob([shared = shared_](OnlineWorker::Session& s, const std::string& token) -> OnlineJob {
        std::optional<RunTicket> t;
        if (!token.empty()) {
            const OnlineResponse r = co_await s.post("/v1/runs/tickets", json::object(), token);
            // The seed must fit RunTicket's 32 bits: 4294967295 passes, 4294967296 gives no ticket
            // rather than a truncated seed. Each test guards the next, since reading a missing key
            // of a const json is undefined.
            if (r.status == 201 && r.body.is_object() && r.body.contains("seed") &&
                r.body["seed"].is_number_unsigned() && r.body["seed"].get<std::uint64_t>() <= 0xffffffffu &&
                !textOf(r.body, "ticket").empty())
                t = RunTicket{textOf(r.body, "ticket"), r.body["seed"].get<std::uint32_t>(), textOf(r.body, "player")};
        }
        // Locked only after the answer is in, so the mutex is not held across the co_await. Asking
        // is cleared without a ticket too, or askTicket would not ask again and each scene load
        // would wait its full ticketWait.
        std::lock_guard lock(shared->mutex);
        shared->asking = false;
        if (t) shared->ticket = std::move(t);
        shared->changed.notify_all();
    });
}

std::optional<RunTicket> OnlineRuns::takeTicket() {
    std::unique_lock lock(shared_->mutex);
    // Returns at once when nothing is being asked; otherwise the wait releases the mutex, which
    // lets the job store its ticket.
    if (OnlineWorker::kMayBeWaitedFor)
        shared_->changed.wait_for(lock, config_.ticketWait, [this] { return !shared_->asking; });
    std::optional<RunTicket> t = std::move(shared_->ticket);
    // A moved-from optional still counts as holding a value; without the reset the next run would
    // take a hollow ticket.
    shared_->ticket.reset();
    return t;
}

void OnlineRuns::startRun() {
    if (!recorder_) return;
    current_ = takeTicket();
    offlineTold_ = false;
    if (current_) engine_.beginRun(current_->seed);
    start_ = startValues_();
    recorder_->restart(current_ ? current_->seed : recorder_->replay().seed, start_,
                       current_ ? current_->id : std::string(), current_ ? current_->player : std::string());
    // Asked for the run after this one. It has to follow takeTicket, because askTicket does
    // nothing while a ticket is in hand.
    askTicket();
}

std::optional<OutboxRun> OnlineRuns::runSoFar(bool tellWhy) {
    if (!recorder_ || !current_) return std::nullopt;
    const std::vector<ReplayStartValue> now = startValues_();
    const std::int64_t score = intOf(now, scoreKey_).value_or(0);
    // A score of 0 with gold gone from 40 to 55 is still worth keeping; a score of 0 with nothing
    // else changed is not.
    if (score <= 0 && !changedBesides(start_, now, scoreKey_)) return std::nullopt; // nothing to keep
    const Replay& replay = recorder_->replay();
    // One frame of another length rules out the whole run.
    for (const auto& f : replay.frames)
        if (f.seconds != kRunFrameSeconds) {
            if (tellWhy) {
                engine_.log().write("services: run not sent: it was played at frame times other than 1/60 s");
                tell("Not kept online: played at frame times other than 1/60 s. Your record stays on this device");
            }
            return std::nullopt;
        }
    return OutboxRun{current_->id, config_.url, config_.leaderboard, score, writeReplay(replay), false};
}

void OnlineRuns::keepRunSoFar(std::chrono::steady_clock::time_point now) {
    if (!recorder_ || !current_ || now < nextKeep_ || keptAll_) return;
    // Asked quietly: a run that cannot be sent leaves nextKeep_ as it is, so this is tried again
    // each frame and would repeat the notice each time.
    const std::optional<OutboxRun> run = runSoFar(false);
    if (!run) return;
    // Written on the main loop, so only while it is cheap (a frame's few ms): past kMaxKeptBytes what
    // was kept last stays, and a kill sends the run as it stood then.
    if (run->replay.size() > kMaxKeptBytes) {
        keptAll_ = true;
        return;
    }
    outbox_.add(*run); // replaced by the run as it ends, or sent at the next launch when it never does
    const auto spent = std::chrono::steady_clock::now() - now;
    // Waiting 200 times the time spent holds the cost to half a percent: 10 ms gives 2 s, so a
    // keepEvery of 5 s wins, while 40 ms gives 8 s.
    nextKeep_ = now + std::max<std::chrono::steady_clock::duration>(config_.keepEvery, spent * 200);
}

void OnlineRuns::endRun(bool closing) {
    if (!current_) return;
    const std::optional<OutboxRun> run = runSoFar();
    // Copied before the reset, which destroys the ticket; the reset itself must follow runSoFar,
    // which needs current_.
    const std::string id = current_->id;
    current_.reset();
    nextKeep_ = {};
    keptAll_ = false;
    if (!run) {
        outbox_.remove(id); // what was kept of it as it played
        return;
    }
    outbox_.add(*run);
    send(*run);
    if (closing && OnlineWorker::kMayBeWaitedFor) {
        std::unique_lock lock(shared_->mutex);
        // Waits until no request for any run is under way, not just this one's, or until
        // closingWait is over.
        shared_->changed.wait_for(lock, config_.closingWait, [this] { return shared_->underWay.empty(); });
    }
}

// current_ stays set, so timersPhase does not send this entry while play goes on, and endRun later
// replaces or removes it.
void OnlineRuns::keepForLater() {
    if (const std::optional<OutboxRun> run = runSoFar()) outbox_.add(*run);
}

std::size_t OnlineRuns::waiting() const {
    const std::vector<OutboxRun> all = outbox_.all(config_.url);
    return static_cast<std::size_t>(std::count_if(
        all.begin(), all.end(), [this](const OutboxRun& r) { return !current_ || r.run != current_->id; }));
}

// Tests and marks in one step. After false the caller owns the mark, and its job must erase it, or
// the run is not asked about or sent again in this session.
bool OnlineRuns::underWay(const std::string& run) {
    std::lock_guard lock(shared_->mutex);
    if (std::find(shared_->underWay.begin(), shared_->underWay.end(), run) != shared_->underWay.end()) return true;
    shared_->underWay.push_back(run);
    return false;
}

void OnlineRuns::send(const OutboxRun& run) {
    if (underWay(run.run)) return;
    // Built here and captured by value, because the job may run after the caller's run is gone.
    const json body{{"leaderboard", run.board}, {"score", run.score}, {"replay", run.replay}};
    provider_.runJob(
        [shared = shared_, id = run.run, body](OnlineWorker::Session& s, const std::string& token) -> OnlineJob {
            OnlineResponse r;
            if (!token.empty()) r = co_await s.post("/v1/runs", body, token, 30000);
            std::lock_guard lock(shared->mutex);
            // Erased whatever the answer. A 401, a 429, a 5xx or no answer records nothing, so the
            // run stays unposted and is tried again after retryAfter; another 4xx, such as 400,
            // settles it as refused.
            std::erase(shared->underWay, id);
            // 409: an earlier post of it arrived, its answer did not.
            if (r.status == 202 || r.status == 409) shared->posted.push_back(id);
            else if (r.status >= 400 && r.status < 500 && r.status != 401 && r.status != 429)
                shared->settled.push_back({id, "services: run refused: " + r.problem(), r.problem()});
            shared->changed.notify_all();
        });
}

void OnlineRuns::askOutcome(const std::string& run) {
    if (underWay(run)) return;
    provider_.runJob([shared = shared_, run](OnlineWorker::Session& s, const std::string& token) -> OnlineJob {
        OnlineResponse r;
        if (!token.empty()) r = co_await s.get("/v1/runs/" + run, token);
        // Any other state or a failed request settles nothing, and the run is asked about again at
        // a later check.
        const std::string state = r.status == 200 ? textOf(r.body, "status") : std::string();
        std::lock_guard lock(shared->mutex);
        std::erase(shared->underWay, run);
        if (state == "kept") {
            const json& b = r.body;
            shared->settled.push_back({run,
                                       "services: run kept: " + std::to_string(b.value("score", std::int64_t{0})) +
                                           " points, best " + std::to_string(b.value("best", std::int64_t{0})) +
                                           ", rank " + std::to_string(b.value("rank", std::int64_t{0})),
                                       {}});
        } else if (state == "refused") {
            const std::string reason = textOf(r.body, "reason");
            shared->settled.push_back({run, "services: run refused: " + reason, reason.empty() ? "refused" : reason});
        } else if (r.status == 404) {
            shared->settled.push_back(
                {run, "services: run refused: the server has no such run", "the server has no such run"});
        }
        shared->changed.notify_all();
    });
}

void OnlineRuns::timersPhase() {
    const bool signedIn = provider_.isSignedIn();
    const auto now = std::chrono::steady_clock::now();
    // True only on the frame the sign-in is first seen; the request made at construction may have
    // had no token.
    if (signedIn && !signedIn_) {
        askTicket();
        nextRetry_ = now; // what an earlier launch left is sent now
    }
    signedIn_ = signedIn;
    // Must precede the loop below: a post just answered has already lost its underWay mark, and
    // unless it is marked posted first it could be sent a second time.
    takeAnswers();
    watchOfflineRun();
    keepRunSoFar(now);
    if (!signedIn_) return;
    const bool check = now >= nextCheck_, retry = now >= nextRetry_;
    if (!check && !retry) return;
    if (check) nextCheck_ = now + kOutcomeEvery;
    if (retry) nextRetry_ = now + config_.retryAfter;
    for (const OutboxRun& r : outbox_.all(config_.url)) {
        if (current_ && r.run == current_->id) continue; // kept for later while it is still being played
        if (r.posted && check) askOutcome(r.run);
        if (!r.posted && retry) send(r);
    }
}

void OnlineRuns::takeAnswers() {
    std::vector<Shared::Settled> settled;
    std::vector<std::string> posted;
    {
        // Only the swap is done under the lock, so the worker is not held up by the outbox and the
        // log.
        std::lock_guard lock(shared_->mutex);
        settled.swap(shared_->settled);
        posted.swap(shared_->posted);
    }
    for (const auto& id : posted) outbox_.markPosted(id);
    for (const auto& s : settled) {
        outbox_.remove(s.run);
        engine_.log().write(s.line);
        // A refusal is final: the player hears of it; the record stays in the store all the same.
        if (!s.reason.empty())
            tell("Not kept online: " + online::printable(s.reason, 90) + ". Your record stays on this device");
    }
}

void OnlineRuns::watchOfflineRun() {
    if (!recorder_ || current_ || offlineTold_ || !runBegun_) return;
    if (runBegun_()) {
        // Played without a ticket, the run cannot be checked: it stays local, and the player knows it.
        offlineTold_ = true;
        engine_.log().write("services: offline run: no run ticket came before it began");
        tell(kOfflineRun);
        return;
    }
    // The ticket is only looked at, not taken: the reload leads to startRun, which takes it.
    bool ticket = false;
    {
        std::lock_guard lock(shared_->mutex);
        ticket = shared_->ticket.has_value();
    }
    // Still in the menu: the run starts again, on the ticket, before anything was played (not under a
    // provider's screen or the video, whose answer belongs to this scene).
    const auto* overlay = engine_.findModule<ServiceOverlay>();
    if (ticket && !engine_.reloadPending() && !(overlay && overlay->open())) engine_.requestReload();
}

void OnlineRuns::tell(std::string line) {
    if (auto* overlay = engine_.findModule<ServiceOverlay>()) overlay->tell(std::move(line), kNoticeSeconds);
}

void OnlineRuns::close() {
    if (closed_) return;
    endRun(true);
    // Follows endRun's wait, so that an answer which came during it reaches the outbox before the
    // game is gone.
    takeAnswers(); // a run the server took as the game closed is only asked about at the next launch
    closed_ = true;
}

} // namespace tw
