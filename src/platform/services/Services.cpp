/*
 * Brings providers' answers to the main loop and keeps the latest recorded calls. postFrom() adds
 * to queue_ under the mutex, beginFrame() moves the entries to ready_, and timersPhase() runs
 * them, followed by the hooks.
 */
#include "platform/services/Services.h"

#include <cstdio>
#include <exception>

#include "platform/core/Log.h"

namespace tw {

// The providers go first: one answering from its own thread posts until it is stopped.
Services::~Services() {
    // Members are destroyed in reverse order of declaration, which would remove the queue and its
    // mutex before the providers. Resetting them here keeps both alive while a provider stops.
    hooks_.clear();
    gameServices_.reset();
    ads_.reset();
    network_.reset();
    java_.reset();
    addresses_.reset();
}

void Services::post(std::function<void()> callback) { postFrom(generation_, nullptr, std::move(callback)); }

void Services::post(std::function<void()> providerPart, std::function<void()> callback) {
    postFrom(generation_, std::move(providerPart), std::move(callback));
}

void Services::postFrom(std::uint64_t generation, std::function<void()> providerPart, std::function<void()> callback) {
    std::lock_guard lock(queueMutex_);
    queue_.push_back({generation, std::move(providerPart), std::move(callback)});
}

void Services::beginFrame() {
    std::lock_guard lock(queueMutex_);
    if (queue_.empty()) return;
    // Appends, so entries still waiting in ready_ keep their place ahead of the new ones.
    ready_.insert(ready_.end(), std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
    queue_.clear();
}

void Services::timersPhase() {
    // A callback may post again; that one waits for the next frame.
    std::vector<Queued> due;
    due.swap(ready_);
    for (auto& q : due) {
        if (q.providerPart) runGuarded(q.providerPart);
        // The generation is read anew for each entry, so if one callback clears the scene, older
        // callbacks later in this batch are dropped too.
        if (q.callback && q.generation == generation_.load()) runGuarded(q.callback);
    }
    for (const auto& hook : hooks_) runGuarded(hook);
}

void Services::runGuarded(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        const std::string line = std::string("error: services: callback: ") + e.what();
        if (log_) log_->write(line);
        else std::fprintf(stderr, "%s\n", line.c_str());
    }
}

std::string& Services::nextCallSlot() {
    if (calls_.size() < kCallCapacity) return calls_.emplace_back();
    // When full, the oldest line is overwritten and the start moves on. callsRead_ counts read
    // lines from the oldest, so it drops by one: with 10000 lines all read, it becomes 9999 and
    // the new line counts as unread.
    std::string& slot = calls_[oldest_];
    oldest_ = (oldest_ + 1) % kCallCapacity;
    if (callsRead_ > 0) --callsRead_;
    return slot;
}

void Services::record(std::string line) { nextCallSlot() = std::move(line); }

void Services::record(std::initializer_list<std::string_view> pieces) {
    std::string& slot = nextCallSlot();
    slot.clear();
    for (std::string_view piece : pieces) slot.append(piece);
}

std::vector<std::string> Services::takeCalls() {
    std::vector<std::string> out;
    out.reserve(calls_.size() - callsRead_);
    // Maps age to slot: with 10000 lines and oldest_ 1, i = 9999 gives slot 0, the one written
    // last.
    for (std::size_t i = callsRead_; i < calls_.size(); ++i) out.push_back(calls_[(oldest_ + i) % calls_.size()]);
    callsRead_ = calls_.size();
    return out;
}

} // namespace tw
