#pragma once
// A host name looked up on a thread of its own, so that whoever waits for it can give up: at its own time
// limit, or at once when the game closes. The system's resolver cannot be cut short; a lookup given up on ends
// (or never does) on its own thread, which owns everything it touches, and nothing waits for it.
#include <memory>
#include <string>

#include "platform/services/OnlineWorker.h"

namespace tw {

class HostLookup {
public:
    // Starts looking `host` up with `resolve`.
    HostLookup(const OnlineWorker::Resolver& resolve, const std::string& host);

    enum class Outcome { Done, TimedOut, Stopped };
    // Waits up to `ms` for the answer; Stopped as soon as `wakeFd` (when not -1) is readable.
    Outcome wait(int ms, int wakeFd);
    // After Done.
    OnlineWorker::Resolved result() const;

    // The system's resolver (getaddrinfo): the host's addresses as numeric texts.
    static OnlineWorker::Resolved system(const std::string& host);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

} // namespace tw
