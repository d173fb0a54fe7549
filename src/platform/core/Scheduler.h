#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Ref.h"

namespace tw {

class Engine;
class Component;

// Scheduled calls of described operations by name ("Sec" after 10 s of game time).
class Scheduler {
public:
    explicit Scheduler(Engine& engine) : engine_(engine) {}

    void schedule(Component& target, std::string_view operation, double seconds);
    bool pending(const Component& target, std::string_view operation) const;
    void cancel(const Component& target, std::string_view operation);
    void cancelFor(ObjectId owner);
    // Step 6: runs every call that is due, in the order they fall due.
    void runDue();
    void clear() { calls_.clear(); }
    std::size_t count() const { return calls_.size(); }

private:
    struct Call {
        Component* target;
        ObjectId owner;
        std::string operation;
        double dueAt;
        std::uint64_t frame;
        std::uint64_t seq;
    };
    Engine& engine_;
    std::vector<Call> calls_;
    std::uint64_t seq_ = 0;
};

} // namespace tw
