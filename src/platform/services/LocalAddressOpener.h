#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/services/Services.h"

namespace tw {

class Log;

// Opens http, https and the store's own scheme with the system's handler (none when headless: only
// recorded). Any other scheme, or an address with control characters, is refused with a log line.
class LocalAddressOpener : public AddressOpener {
public:
    LocalAddressOpener(Services& services, Log& log, std::vector<std::string> schemes,
                       std::function<std::string(const std::string&)> launch);
    void open(const std::string& address) override;

    // The address's scheme in lower case; empty when it has none.
    static std::string schemeOf(const std::string& address);
    // A scheme name: a letter, then letters, digits, '+', '-' or '.'.
    static bool validScheme(const std::string& scheme);

private:
    Services& services_;
    Log& log_;
    std::vector<std::string> schemes_;
    std::function<std::string(const std::string&)> launch_;
};

} // namespace tw
