#include "platform/core/RoutineRunner.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace tw {

namespace {
// Game time is a sum of frame times that are rarely exact; a wait that lands within this of its end is over.
constexpr double kTimeSlack = 1e-6;
} // namespace

void RoutineRunner::start(ObjectId owner, std::string ownerLabel, Routine routine) {
    if (!routine.valid()) return;
    entries_.push_back({routine.release(), owner, std::move(ownerLabel), {}, 0, 0, false});
    run(entries_.size() - 1);
    sweep();
}

void RoutineRunner::run(std::size_t i) {
    // The routine may start others, which moves the vector: it runs on a copy, label left behind (entries are
    // only removed once no routine is running, so index i stays this one's).
    const Entry& at = entries_[i];
    Entry e{at.handle, at.owner, {}, at.wait, at.resumeAt, at.frame, at.cancelled};
    const bool alive = step(e, i);
    Entry& back = entries_[i];
    if (back.cancelled || !alive) {
        e.handle.destroy();
        back.handle = {};
        back.cancelled = true;
    } else {
        back.handle = e.handle;
        back.wait = e.wait;
        back.resumeAt = e.resumeAt;
        back.frame = e.frame;
    }
}

bool RoutineRunner::step(Entry& e, std::size_t index) {
    ++running_;
    e.handle.promise().wait = {};
    e.handle.resume();
    --running_;
    auto& p = e.handle.promise();
    if (p.error) {
        try {
            std::rethrow_exception(p.error);
        } catch (const std::exception& ex) {
            engine_.reportError(entries_[index].label + " routine", ex.what());
        } catch (...) {
            engine_.reportError(entries_[index].label + " routine", "unknown error");
        }
        return false;
    }
    if (e.handle.done()) return false;
    e.wait = p.wait;
    e.frame = engine_.time().frameCount();
    e.resumeAt = engine_.time().time() + e.wait.seconds;
    return true;
}

void RoutineRunner::resumeDue() {
    const double now = engine_.time().time();
    const std::uint64_t frame = engine_.time().frameCount();
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Entry& ref = entries_[i];
        if (ref.cancelled || !ref.handle || ref.frame >= frame) continue;
        const bool due = (ref.wait.kind == RoutineWait::Kind::Seconds && now + kTimeSlack >= ref.resumeAt) ||
                         ref.wait.kind == RoutineWait::Kind::NextFrame;
        if (!due) continue;
        run(i);
    }
    sweep();
}

void RoutineRunner::resumeEndOfFrame() {
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (entries_[i].cancelled || !entries_[i].handle || entries_[i].wait.kind != RoutineWait::Kind::EndOfFrame)
            continue;
        run(i);
    }
    sweep();
}

void RoutineRunner::cancelFor(ObjectId owner) {
    for (Entry& e : entries_)
        if (!e.cancelled && e.owner == owner) e.cancelled = true;
    sweep();
}

void RoutineRunner::sweep() {
    if (running_ > 0) return; // a routine is on the stack; its frame is freed when it suspends
    auto it = std::remove_if(entries_.begin(), entries_.end(), [](Entry& e) {
        if (!e.cancelled) return false;
        if (e.handle) e.handle.destroy();
        return true;
    });
    entries_.erase(it, entries_.end());
}

void RoutineRunner::clear() {
    for (Entry& e : entries_) e.cancelled = true;
    running_ = 0;
    sweep();
}

std::size_t RoutineRunner::count() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.cancelled; }));
}

} // namespace tw
