/*
 * Plays the part of an online game service on the local machine, keeping scores and achievements
 * per player in database tables. Signing in derives an id from the player's name and loads that
 * player's values into bests_ and progress_, which the screens and queries read. Reports raise
 * those maps first and are then saved, either at once or, after writeWithCommitsOf(), together
 * with the store's commits. Database failures are logged and do not reach the caller, so the
 * session goes on with the values in memory.
 */
#include "platform/services/LocalGameServices.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/core/Fnv.h"
#include "platform/core/Log.h"
#include "platform/services/LocalOutcomes.h"
#include "platform/store/Database.h"
#include "platform/store/ProgressStore.h"
#include "platform/ui/ServiceOverlay.h"

namespace tw {

namespace {

std::string number(double v) {
    if (v == 100.0) return "100"; // what the game always sends
    char buf[32];
    // %g keeps six significant digits, so 33.3333333 is recorded as 33.3333; for 100 it would give
    // the same text as the shortcut above.
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

} // namespace

// Without a database the provider owns one in memory, so the rest of the code uses tables_ the
// same way in both cases. tables_ is built from *ownDb_, so ownDb_ must be declared before it in
// the class.
LocalGameServices::LocalGameServices(Services& services, const LocalOutcomes& outcomes, ServiceOverlay& overlay,
                                     Log& log, Database* db, std::vector<ServiceEntry> entries)
    : SignedInClient(services, log),
      outcomes_(outcomes),
      overlay_(overlay),
      ownDb_(db ? nullptr : std::make_unique<Database>(Database::memory())),
      tables_(db ? *db : *ownDb_),
      entries_(std::move(entries)) {}

LocalGameServices::~LocalGameServices() = default;

void LocalGameServices::activate() {
    services_.record("games.activate");
    active_ = true;
}

void LocalGameServices::setDebugLog(bool on) {
    services_.record(std::string("games.setDebugLog ") + (on ? "true" : "false"));
}

void LocalGameServices::authenticate(std::function<void(bool success)> done) {
    services_.record("games.authenticate");
    // The outcome is taken at the time of the call; a change before the answer arrives does not
    // affect it.
    const bool ok = outcomes_.signIn();
    // The player is signed in when the answer arrives, even if the scene that asked was reloaded meanwhile.
    services_.post(
        [this, ok] {
            if (ok) signInNow();
        },
        [done = std::move(done), ok] {
            if (done) done(ok);
        });
}

void LocalGameServices::signInNow() {
    std::string name = outcomes_.playerName().empty() ? systemUserName() : outcomes_.playerName();
    // Signing in again under the same name keeps the loaded values and skips the database.
    if (isSignedIn() && name == userName()) return;
    std::string id = playerIdFor(name);
    signIn(id, std::move(name));
    // Cleared before the read, so a different player never inherits these values, even when the
    // read fails.
    bests_.clear();
    progress_.clear();
    try {
        bests_ = tables_.bests(id);
        for (auto& [k, v] : tables_.progress(id)) progress_[k] = v;
    } catch (const std::exception& e) {
        databaseFault("cannot read the player's scores and achievements", e);
    }
    if (!unsaved_) return;
    // Values still waiting for a commit are not in the tables yet, so they are laid over what was
    // read: with 50 in the table and 80 waiting, the player has 80. Entries of other players are
    // skipped by id.
    for (const auto& [key, best] : unsaved_->bests)
        if (key.first == id) bests_[key.second] = std::max(bests_[key.second], best);
    for (const auto& [key, p] : unsaved_->progress)
        if (key.first == id) progress_[key.second] = std::max(progress_[key.second], p);
}

void LocalGameServices::reportScore(std::int64_t score, const std::string& leaderboard,
                                    std::function<void(bool success)> done) {
    services_.record("games.reportScore " + leaderboard + " " + std::to_string(score));
    const bool ok = isSignedIn() && outcomes_.reportScore();
    if (ok) {
        auto it = bests_.find(leaderboard);
        // Only a higher score is kept. A lower or equal one changes nothing, yet the caller is
        // still told of success.
        if (it == bests_.end() || score > it->second) {
            bests_[leaderboard] = score;
            saveBest(leaderboard, score);
        }
    }
    services_.post([done = std::move(done), ok] {
        if (done) done(ok);
    });
}

void LocalGameServices::reportProgress(const std::string& achievement, double progress) {
    // The controller repeats these every physics step: a repeat is one record and one lookup.
    services_.record({"games.reportProgress ", achievement, " ", number(progress)});
    // Written as a negation so that NaN is turned away along with zero and negative values.
    if (!isSignedIn() || !(progress > 0)) return;
    if (progress > 100) progress = 100;
    auto it = progress_.find(achievement);
    // Progress never falls: after 60, a report of 40 ends here. This also drops repeats, so the
    // unlock line below is not logged again for an achievement already at 100.
    if (it != progress_.end() && it->second >= progress) return;
    progress_[achievement] = progress;
    saveProgress(achievement, progress);
    if (progress >= 100) log_.write("services: achievement unlocked: " + title(achievement, "achievement_"));
}

// From this call on, saveBest() and saveProgress() only collect values in unsaved_. The first
// function given to the store tells whether anything is waiting, the second writes it.
void LocalGameServices::writeWithCommitsOf(ProgressStore& store) {
    unsaved_ = std::make_shared<Unsaved>();
    // The store may outlive this provider (or the other way round): each holds only what it owns.
    std::weak_ptr<Unsaved> unsaved = unsaved_;
    store.addCommitPart({[unsaved] {
                             auto u = unsaved.lock();
                             return u && !u->empty();
                         },
                         [this, unsaved] {
                             // The lock succeeds only while unsaved_ is alive, which shows that
                             // this provider still exists; only then may `this` be used.
                             if (unsaved.lock()) writeUnsaved();
                         }});
}

void LocalGameServices::saveBest(const std::string& leaderboard, std::int64_t score) {
    if (unsaved_) {
        // The key holds the user id, so a score stays with the player who made it even if another
        // signs in before the commit. Several scores between commits leave only the highest to
        // write.
        std::int64_t& best = unsaved_->bests[{userId(), leaderboard}];
        best = std::max(best, score);
        return;
    }
    try {
        tables_.saveBest(userId(), leaderboard, score);
        // A successful write forgets the last fault, so the same failure is logged again if it
        // comes back.
        lastFault_.clear();
    } catch (const std::exception& e) {
        databaseFault("cannot save a score (kept for this session)", e);
    }
}

void LocalGameServices::saveProgress(const std::string& achievement, double progress) {
    if (unsaved_) {
        // Follows the same rule as the scores: one entry per player and achievement, holding the
        // highest value.
        double& p = unsaved_->progress[{userId(), achievement}];
        p = std::max(p, progress);
        return;
    }
    try {
        tables_.saveProgress(userId(), achievement, progress);
        lastFault_.clear();
    } catch (const std::exception& e) {
        databaseFault("cannot save an achievement (kept for this session)", e);
    }
}

void LocalGameServices::writeUnsaved() {
    // The values are moved out and the queue is reset before any write, so it is empty however the
    // writes go. A failed write is logged and not queued again.
    Unsaved u = std::move(*unsaved_);
    *unsaved_ = Unsaved();
    try {
        for (const auto& [key, best] : u.bests) tables_.saveBest(key.first, key.second, best);
        if (!u.bests.empty()) lastFault_.clear();
    } catch (const std::exception& e) {
        databaseFault("cannot save a score (kept for this session)", e);
    }
    // Achievements have their own try block, so a failing score does not keep them from being
    // written.
    try {
        for (const auto& [key, progress] : u.progress) tables_.saveProgress(key.first, key.second, progress);
        if (!u.progress.empty()) lastFault_.clear();
    } catch (const std::exception& e) {
        databaseFault("cannot save an achievement (kept for this session)", e);
    }
}

void LocalGameServices::showLeaderboard(const std::string& leaderboard) {
    if (!screenAllowed("games.showLeaderboard " + leaderboard, "a leaderboard screen")) return;
    ServiceScreen s;
    s.kind = ServiceScreen::Kind::Leaderboard;
    s.title = title(leaderboard, "leaderboard_");
    // The board only knows the signed-in player, so the rank shown is always 1.
    if (auto b = best(leaderboard)) s.lines.push_back("1. " + userName() + "  " + std::to_string(*b));
    else s.lines.push_back("No scores yet");
    overlay_.show(std::move(s));
}

void LocalGameServices::showLeaderboards() {
    if (!screenAllowed("games.showLeaderboards", "a leaderboard screen")) return;
    ServiceScreen s;
    s.kind = ServiceScreen::Kind::AllLeaderboards;
    s.title = "Leaderboards";
    for (const auto& e : entries_) {
        // entries_ mixes leaderboards and achievements; the prefix of the key tells them apart,
        // while values are looked up by id.
        if (!startsWith(e.key, "leaderboard_")) continue;
        auto b = best(e.id);
        s.lines.push_back(title(e.id, "leaderboard_") + "  " + (b ? std::to_string(*b) : std::string("-")));
    }
    overlay_.show(std::move(s));
}

void LocalGameServices::showAchievements() {
    if (!screenAllowed("games.showAchievements", "the achievements screen")) return;
    ServiceScreen s;
    s.kind = ServiceScreen::Kind::Achievements;
    s.title = "Achievements";
    for (const auto& e : entries_) {
        if (!startsWith(e.key, "achievement_")) continue;
        s.lines.push_back(std::string(unlocked(e.id) ? "[x] " : "[ ] ") + title(e.id, "achievement_"));
    }
    overlay_.show(std::move(s));
}

std::optional<std::int64_t> LocalGameServices::best(const std::string& leaderboard) const {
    auto it = bests_.find(leaderboard);
    if (it == bests_.end()) return std::nullopt;
    return it->second;
}

bool LocalGameServices::unlocked(const std::string& achievement) const {
    auto it = progress_.find(achievement);
    // reportProgress() caps values at 100, so full progress and unlocked mean the same here.
    return it != progress_.end() && it->second >= 100;
}

std::string LocalGameServices::systemUserName() {
    // The first variable that is set and not empty wins; with USER empty and LOGNAME "sam" the
    // name is "sam".
    for (const char* var : {"USER", "LOGNAME", "USERNAME"})
        if (const char* v = std::getenv(var); v && *v) return v;
    return "Player";
}

// The same name gives the same id in every session, which is how a player's saved rows are found
// again. Changing the hash or the format would cut players off from them.
std::string LocalGameServices::playerIdFor(const std::string& name) {
    const std::uint64_t h = fnv(name);
    // Six characters for "local-", sixteen hexadecimal digits and the terminator need 23 bytes.
    char buf[24];
    std::snprintf(buf, sizeof buf, "local-%016llx", static_cast<unsigned long long>(h));
    return buf;
}

// With the prefix "achievement_", the key "achievement_first_win" becomes "First win". A key
// without the prefix is used whole, and an id that matches no entry is returned unchanged.
std::string serviceTitle(const std::vector<ServiceEntry>& entries, const std::string& id, const char* prefix) {
    for (const auto& e : entries) {
        if (e.id != id) continue;
        std::string t = startsWith(e.key, prefix) ? e.key.substr(std::char_traits<char>::length(prefix)) : e.key;
        for (char& c : t)
            if (c == '_') c = ' ';
        if (!t.empty() && t[0] >= 'a' && t[0] <= 'z') t[0] = static_cast<char>(t[0] - 'a' + 'A');
        return t;
    }
    return id;
}

std::string LocalGameServices::title(const std::string& id, const char* prefix) const {
    return serviceTitle(entries_, id, prefix);
}

// The exception's text is part of the compared line, so a new cause is logged even for the same
// operation.
void LocalGameServices::databaseFault(const char* what, const std::exception& e) {
    // One line per kind of fault until a write works again: a read-only file would refuse every new best.
    const std::string line = std::string("services: ") + what + ": " + e.what();
    if (line == lastFault_) return;
    lastFault_ = line;
    log_.write(line);
}

} // namespace tw
