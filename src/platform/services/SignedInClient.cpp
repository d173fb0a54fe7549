/*
 * Holds the sign-in state that derived providers set through signIn; screen calls are recorded
 * even when refused.
 */
#include "platform/services/SignedInClient.h"

#include "platform/core/Log.h"

namespace tw {

void SignedInClient::signOut() {
    services_.record("games.signOut");
    // The name and id stay stored, but their getters return empty text while signed out.
    signedIn_ = false;
}

void SignedInClient::signIn(std::string id, std::string name) {
    signedIn_ = true;
    id_ = std::move(id);
    name_ = std::move(name);
}

bool SignedInClient::screenAllowed(const std::string& call, const char* screen) {
    services_.record(call);
    if (!signedIn_) log_.write(std::string("services: ") + screen + " needs a signed-in player");
    return signedIn_;
}

} // namespace tw
