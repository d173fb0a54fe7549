/*
 * Holds delayed calls in one unsorted list and runs those that have fallen due, each once. A call
 * keeps its operation by name, its owner's id and a sequence number that identifies it. runDue()
 * works from a copy of the due calls, so an operation may schedule or cancel others while it runs.
 */
#include "platform/core/Scheduler.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/TypeInfo.h"

namespace tw {

namespace {
constexpr double kTimeSlack = 1e-6;
}

void Scheduler::schedule(Component& target, std::string_view operation, double seconds) {
    // Refusing unknown names here is what lets runDue() use the looked-up operation without a null
    // check.
    if (!target.type().operation(operation))
        throw std::invalid_argument("'" + target.typeName() + "' has no operation '" + std::string(operation) +
                                    "' to schedule");
    calls_.push_back({&target, target.object().id(), std::string(operation), engine_.time().time() + seconds,
                      engine_.time().frameCount(), seq_++});
}

bool Scheduler::pending(const Component& target, std::string_view operation) const {
    return std::any_of(calls_.begin(), calls_.end(),
                       [&](const Call& c) { return c.target == &target && c.operation == operation; });
}

void Scheduler::cancel(const Component& target, std::string_view operation) {
    std::erase_if(calls_, [&](const Call& c) { return c.target == &target && c.operation == operation; });
}

void Scheduler::cancelFor(ObjectId owner) {
    std::erase_if(calls_, [&](const Call& c) { return c.owner == owner; });
}

void Scheduler::runDue() {
    const double now = engine_.time().time();
    const std::uint64_t frame = engine_.time().frameCount();
    std::vector<Call> due;
    // A call waits for a later frame even with a delay of 0: made in frame 7, it runs in frame 8
    // at the earliest.
    for (const Call& c : calls_)
        if (c.frame < frame && now + kTimeSlack >= c.dueAt) due.push_back(c);
    if (due.empty()) return;
    std::sort(due.begin(), due.end(),
              [](const Call& a, const Call& b) { return a.dueAt != b.dueAt ? a.dueAt < b.dueAt : a.seq < b.seq; });
    for (const Call& c : due) {
        // An earlier call may have cancelled this one or destroyed its object.
        auto it = std::find_if(calls_.begin(), calls_.end(), [&](const Call& x) { return x.seq == c.seq; });
        if (it == calls_.end()) continue;
        // Removed before it runs, so the operation sees itself as no longer pending and can
        // schedule itself again.
        calls_.erase(it);
        // The owner's id is checked before the target pointer is used.
        if (!engine_.scene().pool().get(c.owner)) continue;
        const OperationInfo* op = c.target->type().operation(c.operation);
        engine_.guarded(*c.target, c.operation.c_str(), [&] { op->call(*c.target); });
    }
}

} // namespace tw
