#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace tw {

class Engine;

// Keeps the suspended routines of the scene and resumes them when their waits are over.
class RoutineRunner {
public:
    explicit RoutineRunner(Engine& engine) : engine_(engine) {}
    ~RoutineRunner() { clear(); }

    void start(ObjectId owner, std::string ownerLabel, Routine routine);
    // Step 6 of the frame: routines whose wait ran out, or that wait for the next frame.
    void resumeDue();
    // Step 8: routines waiting for the end of the frame.
    void resumeEndOfFrame();
    // Ends for good every routine of the object (hidden or destroyed).
    void cancelFor(ObjectId owner);
    void clear();
    std::size_t count() const;

private:
    struct Entry {
        Routine::Handle handle;
        ObjectId owner;
        std::string label;
        RoutineWait wait;
        double resumeAt = 0;
        std::uint64_t frame = 0;
        bool cancelled = false;
    };
    // Runs one entry (a copy of entries_[index] without its label) up to its next wait; returns false when the
    // routine is finished.
    bool step(Entry& e, std::size_t index);
    void run(std::size_t index);
    void sweep();

    Engine& engine_;
    std::vector<Entry> entries_;
    int running_ = 0;
};

} // namespace tw
