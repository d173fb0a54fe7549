/*
 * Signs the player in on the game server and fills the leaderboard and achievement screens from
 * its answers. Requests run as coroutine jobs on the worker; their results are copied into
 * callbacks posted to Services, which touch the log, the sign-in state and the overlay. The
 * sign-in token is shared by the jobs and stays on the worker's side. A screen first shows a
 * loading line, which the answer or the failure handler replaces if it is still there. Scores and
 * achievement progress are only recorded here, because the server takes them from the runs.
 */
#include "platform/services/OnlineGameServices.h"

#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Log.h"
#include "platform/replay/ReplayFile.h"
#include "platform/services/LocalOutcomes.h"
#include "platform/services/OnlineAnswers.h"
#include "platform/ui/ServiceOverlay.h"

namespace tw {

namespace {

using nlohmann::json;

using online::field;

// Doubles as a marker: replaceLoading compares the shown line with this text to tell whether a
// screen still waits.
constexpr const char* kLoading = "Loading...";
constexpr const char* kUnreachable = "The leaderboard server cannot be reached";
constexpr std::size_t kTopCount = 10;

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A path segment: identifiers are letters, digits and _-.~; anything else is percent-encoded.
std::string segment(const std::string& id) {
    std::string out;
    for (unsigned char c : id) {
        // The loop variable is unsigned because isalnum is undefined for negative values. A slash
        // becomes %2F and so cannot split the path.
        if (std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

} // namespace

OnlineGameServices::OnlineGameServices(Services& services, const LocalOutcomes& outcomes, ServiceOverlay& overlay,
                                       Log& log, std::vector<ServiceEntry> entries, Config config)
    : SignedInClient(services, log),
      outcomes_(outcomes),
      overlay_(overlay),
      entries_(std::move(entries)),
      tokenFile_(config.tokenPath),
      url_(config.url),
      worker_(config.url, config.timeouts) {}

OnlineGameServices::~OnlineGameServices() = default;

// Makes a name the server accepts from the configured one or, when that is empty, the system
// user's. The limit counts characters, not bytes, so a multi-byte character is kept whole.
std::string OnlineGameServices::displayName(const std::string& configured) {
    const std::string raw = configured.empty() ? LocalGameServices::systemUserName() : configured;
    // What the server takes: at most 24 characters, none of them a control character.
    std::string out;
    int count = 0;
    for (std::size_t i = 0; i < raw.size() && count < 24;) {
        const auto c = static_cast<unsigned char>(raw[i]);
        const std::size_t len = c < 0x80             ? 1
                                : (c & 0xE0) == 0xC0 ? 2
                                : (c & 0xF0) == 0xE0 ? 3
                                : (c & 0xF8) == 0xF0 ? 4
                                                     : 0;
        // A byte that cannot start a sequence, or a sequence cut off by the end, ends the name;
        // what came before is kept.
        if (len == 0 || i + len > raw.size()) break;
        // Control characters are dropped without using up one of the 24 places.
        if (len == 1 && (c < 0x20 || c == 0x7F)) {
            ++i;
            continue;
        }
        out.append(raw, i, len);
        i += len;
        ++count;
    }
    // find_first_not_of gives npos for an empty text as well as for one of spaces only, so both
    // become "Player".
    return out.find_first_not_of(' ') == std::string::npos ? std::string("Player") : out;
}

void OnlineGameServices::activate() {
    services_.record("games.activate");
    active_ = true;
}

void OnlineGameServices::setDebugLog(bool on) {
    services_.record(std::string("games.setDebugLog ") + (on ? "true" : "false"));
    debugLog_ = on;
}

void OnlineGameServices::authenticate(std::function<void(bool success)> done) {
    services_.record("games.authenticate");
    // Read when the sign-in is asked for and carried to postFrom with the result. The screens read
    // it when their answer is ready instead.
    const std::uint64_t generation = services_.generation();
    // Worked out before the job starts, so the job uses its own copy and does not read outcomes_
    // from the worker's thread.
    const std::string name = displayName(outcomes_.playerName());
    // token_ belongs to the worker's thread: only jobs read and write it.
    worker_.run(
        [this, generation, name, done = std::move(done)](OnlineWorker::Session& s) -> OnlineJob {
            std::string tokenProblem;
            // The file is read only while no token is in memory, so a repeated sign-in reuses the
            // one already held.
            if (token_.empty()) {
                TokenFile::Loaded kept = tokenFile_.load();
                token_ = std::move(kept.token);
                tokenProblem = std::move(kept.problem);
            }
            OnlineResponse r;
            if (!token_.empty()) {
                r = co_await s.get("/v1/me", token_);
                // Only a 401 discards the token. After a lost connection or a server error it is
                // kept and the sign-in fails, since signing up then would give the player a second
                // account.
                if (r.status == 401) token_.clear(); // the server does not know it (any more): sign up afresh
            }
            std::string unsaved;
            std::optional<online::Player> player = r.ok() ? online::playerAnswer(r.body, false) : std::nullopt;
            // Reached with an empty token in two cases: none was kept, or the server has just
            // refused it.
            if (token_.empty()) {
                const json signUp{{"name", name}}; // not inside the co_await: gcc 12 cannot keep its array there
                r = co_await s.post("/v1/players", signUp);
                // A sign-up counts only with status 201 and a well-formed body that includes a
                // token; any other success status leaves player empty and ok false below.
                player = r.status == 201 ? online::playerAnswer(r.body, true) : std::nullopt;
                if (player) {
                    token_ = player->token;
                    // A failed save does not fail the sign-in. The token still serves this
                    // session, and the text returned is logged as a warning.
                    unsaved = tokenFile_.save(token_);
                }
            }
            // A good status alone is not enough: the body must also have passed playerAnswer.
            const bool ok = r.ok() && player;
            std::string id = ok ? player->id : std::string();
            std::string shown = ok ? player->name : std::string();
            const std::string problem = ok ? std::string() : r.problem();
            services_.postFrom(
                generation,
                [this, ok, id, shown, problem, unsaved, tokenProblem] {
                    if (!tokenProblem.empty())
                        log_.warn("services: the token file " + tokenFile_.path() + " " + tokenProblem +
                                  "; it is not read and is left as it is");
                    if (!unsaved.empty()) log_.warn("services: cannot keep the sign-in: " + unsaved);
                    // A failure ends this callback without calling signIn. The caller hears of it
                    // through the separate callback below, which gets ok in both cases.
                    if (!ok) {
                        log_.warn("services: sign-in failed: " +
                                  online::printable(problem, online::kMaxProblemCodePoints));
                        return;
                    }
                    signIn(id, shown);
                },
                [done, ok] {
                    if (done) done(ok);
                });
        },
        failedJob("sign-in", [done] {
            if (done) done(false);
        }));
}

// Lets another class run a request with this sign-in. The job receives the token by reference on
// the worker's side, so the token need not be handed to another thread.
void OnlineGameServices::runJob(std::function<OnlineJob(OnlineWorker::Session&, const std::string& token)> job) {
    worker_.run(
        [this, job = std::move(job)](OnlineWorker::Session& s) {
            // Covers a run sent before any sign-in has loaded the token. With nothing kept the job
            // gets an empty one and has to cope with it.
            if (token_.empty()) token_ = tokenFile_.load().token; // a problem with it is logged by the sign-in
            return job(s, token_);
        },
        failedJob("a run's request", [] {}));
}

void OnlineGameServices::reportScore(std::int64_t score, const std::string& leaderboard,
                                     std::function<void(bool success)> done) {
    // The record goes to the server with the run that made it (OnlineRuns).
    services_.record("games.reportScore " + leaderboard + " " + std::to_string(score));
    // isSignedIn is evaluated now and its value carried along, so done reports the state at the
    // time of the call. The callback is posted, not called from inside reportScore.
    services_.post([done = std::move(done), ok = isSignedIn()] {
        if (done) done(ok);
    });
}

void OnlineGameServices::reportProgress(const std::string& achievement, double progress) {
    // The server unlocks achievements from the runs it verified; nothing is sent.
    services_.record("games.reportProgress " + achievement + " " +
                     (progress == 100.0 ? std::string("100") : std::to_string(progress)));
}

// Builds the handler for a job that failed with a fault. It posts the warning and then onMain to
// Services, so callers can touch the overlay or call back there. The pointer what is kept, not
// copied, so it must be a literal or live as long as the handler.
std::function<void(const std::string&)> OnlineGameServices::failedJob(const char* what, std::function<void()> onMain) {
    return [this, what, onMain = std::move(onMain)](const std::string& fault) {
        const std::string line = std::string("services: ") + what + " failed: " + fault;
        services_.postFrom(
            services_.generation(),
            [this, line, onMain] {
                log_.warn(line);
                if (onMain) onMain();
            },
            nullptr);
    };
}

// The failure form of a screen. Kind and title must be those given to showLoading, or
// replaceLoading drops it and the loading line stays.
std::function<void(const std::string&)> OnlineGameServices::failedScreen(ServiceScreen::Kind kind, std::string title) {
    return failedJob("a screen's request", [this, kind, title = std::move(title)] {
        ServiceScreen screen;
        screen.kind = kind;
        screen.title = title;
        screen.lines = {kUnreachable};
        replaceLoading(screen);
    });
}

void OnlineGameServices::showLoading(ServiceScreen::Kind kind, std::string title) {
    ServiceScreen s;
    s.kind = kind;
    s.title = std::move(title);
    s.lines.push_back(kLoading);
    overlay_.show(std::move(s));
}

// Shows the finished screen only over its own loading screen: open, same kind, same title and the
// loading line alone. An answer for a leaderboard that arrives while the achievements are open is
// thus dropped, and a closed overlay is not opened again.
void OnlineGameServices::replaceLoading(ServiceScreen screen) {
    const ServiceScreen& shown = overlay_.screen();
    // The player may have closed it, or opened another, meanwhile.
    if (!overlay_.open() || shown.kind != screen.kind || shown.title != screen.title || shown.lines.size() != 1 ||
        shown.lines[0] != kLoading)
        return;
    overlay_.show(std::move(screen));
}

void OnlineGameServices::showLeaderboard(const std::string& leaderboard) {
    if (!screenAllowed("games.showLeaderboard " + leaderboard, "a leaderboard screen")) return;
    const std::string shownTitle = title(leaderboard, "leaderboard_");
    showLoading(ServiceScreen::Kind::Leaderboard, shownTitle);
    // Copied now, because the sign-in state belongs to the calling side and the job runs on the
    // worker.
    const std::string me = userId();
    worker_.run(
        [this, leaderboard, shownTitle, me](OnlineWorker::Session& s) -> OnlineJob {
            const std::string base = "/v1/leaderboards/" + segment(leaderboard);
            const OnlineResponse top = co_await s.get(base + "/top?limit=" + std::to_string(kTopCount));
            OnlineResponse mine;
            // Asks for the player's own place only after the top list came. The token tells the
            // server who is asking, while the top request goes without one.
            if (top.ok()) mine = co_await s.get(base + "/me?around=0", token_);
            ServiceScreen screen;
            screen.kind = ServiceScreen::Kind::Leaderboard;
            screen.title = shownTitle;
            // A failed request and a list out of shape both give nullopt and show the same
            // message; an empty list is valid and shows "No scores yet".
            const auto entries = top.ok() ? online::boardEntries(top.body, me) : std::nullopt;
            if (!entries) {
                screen.lines.push_back(kUnreachable);
            } else {
                bool listed = false;
                for (const auto& e : *entries) {
                    // This limit is tested before an entry is marked as listed, so a player found
                    // only beyond the tenth line still gets the extra line below.
                    if (screen.lines.size() == kTopCount) break; // what was asked for, whatever came
                    screen.lines.push_back(e.line);
                    listed = listed || e.player == me;
                }
                if (screen.lines.empty()) screen.lines.push_back("No scores yet");
                // Adds the player's own line when the top did not contain it: at rank 57 the
                // screen has ten lines and then "57. ...". If this second request failed, the top
                // is shown without it.
                if (const auto around = mine.ok() ? online::boardEntries(mine.body, me) : std::nullopt;
                    !listed && around)
                    for (const auto& e : *around)
                        if (e.player == me) {
                            screen.lines.push_back(e.line);
                            break;
                        }
            }
            services_.postFrom(
                services_.generation(), [this, screen] { replaceLoading(screen); }, nullptr);
        },
        failedScreen(ServiceScreen::Kind::Leaderboard, shownTitle));
}

void OnlineGameServices::showLeaderboards() {
    if (!screenAllowed("games.showLeaderboards", "a leaderboard screen")) return;
    showLoading(ServiceScreen::Kind::AllLeaderboards, "Leaderboards");
    // Identifiers and titles are gathered here so that the job works on its own list and leaves
    // entries_ alone.
    std::vector<std::pair<std::string, std::string>> boards; // id, title
    for (const auto& e : entries_)
        if (startsWith(e.key, "leaderboard_")) boards.emplace_back(e.id, title(e.id, "leaderboard_"));
    worker_.run(
        [this, boards](OnlineWorker::Session& s) -> OnlineJob {
            ServiceScreen screen;
            screen.kind = ServiceScreen::Kind::AllLeaderboards;
            screen.title = "Leaderboards";
            for (const auto& [id, shown] : boards) {
                // One request after another, so the lines keep the sorted order of the entries.
                const OnlineResponse r = co_await s.get("/v1/leaderboards/" + segment(id) + "/me?around=0", token_);
                if (!r.ok() || !r.body.is_object()) {
                    // One failure replaces the lines gathered so far and stops the loop, so a
                    // partly filled list is not shown.
                    screen.lines = {kUnreachable};
                    break;
                }
                // A board where the player has no place still gets its line, ending in "-".
                screen.lines.push_back(shown + "  " + online::placeText(r.body));
            }
            services_.postFrom(
                services_.generation(), [this, screen] { replaceLoading(screen); }, nullptr);
        },
        failedScreen(ServiceScreen::Kind::AllLeaderboards, "Leaderboards"));
}

void OnlineGameServices::showAchievements() {
    if (!screenAllowed("games.showAchievements", "the achievements screen")) return;
    showLoading(ServiceScreen::Kind::Achievements, "Achievements");
    std::vector<std::pair<std::string, std::string>> list; // id, title
    for (const auto& e : entries_)
        if (startsWith(e.key, "achievement_")) list.emplace_back(e.id, title(e.id, "achievement_"));
    worker_.run(
        [this, list](OnlineWorker::Session& s) -> OnlineJob {
            // One answer covers all achievements, as an object from identifier to progress; the
            // list built above decides which are shown and in what order.
            const OnlineResponse r = co_await s.get("/v1/achievements", token_);
            ServiceScreen screen;
            screen.kind = ServiceScreen::Kind::Achievements;
            screen.title = "Achievements";
            if (!r.ok() || !field(r.body, "achievements").is_object()) {
                screen.lines.push_back(kUnreachable);
            } else {
                // Refers into r.body, which stays alive until the job ends.
                const json& got = field(r.body, "achievements");
                for (const auto& [id, shown] : list) {
                    const json& p = field(got, id.c_str());
                    // An achievement missing from the answer reads as null, which is not a number,
                    // and shows as locked. Progress of 99.5 is still locked; 100 unlocks.
                    const bool unlocked = p.is_number() && p.get<double>() >= 100;
                    screen.lines.push_back(std::string(unlocked ? "[x] " : "[ ] ") + shown);
                }
            }
            services_.postFrom(
                services_.generation(), [this, screen] { replaceLoading(screen); }, nullptr);
        },
        failedScreen(ServiceScreen::Kind::Achievements, "Achievements"));
}

std::string OnlineGameServices::title(const std::string& id, const char* prefix) const {
    return serviceTitle(entries_, id, prefix);
}

} // namespace tw
