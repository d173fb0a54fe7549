#pragma once
#include "platform/core/Component.h"
#include "platform/core/Describe.h"
#include "platform/core/Routine.h"

namespace tw {

// A sample: signs in (guarded) when created, then posts 200 to the record leaderboard 5 seconds later.
class Example : public Behaviour {
public:
    static void describe(Describe<Example>&) {}
    void start() override;

private:
    Routine reportLater();
};

} // namespace tw
