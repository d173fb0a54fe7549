#pragma once
#include "platform/services/LocalOutcomes.h"
#include "platform/services/Services.h"

namespace tw {

// Network reachability as the settings or the script set it.
class LocalNetwork : public NetworkReachability {
public:
    explicit LocalNetwork(const LocalOutcomes& outcomes) : outcomes_(outcomes) {}
    Reachability reachability() const override { return outcomes_.network(); }

private:
    const LocalOutcomes& outcomes_;
};

} // namespace tw
